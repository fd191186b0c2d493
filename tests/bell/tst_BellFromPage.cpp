// From a real page to the disk: "bell.download.do" for a bought ringtone goes through the bridge,
// the worker and the parser (wired to the hub's module) and ends with the file in
// the chosen folder, byte for byte what the service served.
#include "../webview/WebViewTestSupport.h"
#include "BellTestSupport.h"
#include "bell/TuvoBellModule.h"
#include "core/LazySingleton.h"
#include "ui/TuvoMainWidget.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"

#include <QTemporaryDir>

using namespace browsertest;
using namespace webviewtest;

namespace {} // namespace

class TestBellFromPage : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoSounds* _sounds = nullptr;
    TuvoWebView* _view = nullptr;
    QSharedPointer<Browser> _browser;
    TuvoBellModule* _bells = nullptr;
    QTemporaryDir _folder;

private slots:
    void initTestCase()
    {
        _sounds = belltest::startService(&_service);
        QVERIFY(_sounds);
        DemoBells::installDemo(&_service, _sounds);
        _service.serveFile(QStringLiteral("/"), "<!doctype html><title>home</title>home", "text/html");
        AppConfig::setValue(AppConfig::WebBase, _service.baseUrl());

        LazySingleton<WidgetManager>::instance()->init();
        TuvoParseWebMedia* parser = LazySingleton<WidgetManager>::instance()->webMessageParser();
        QVERIFY(parser);
        // The hub's own module and the main window's view, as the client has them.
        _bells = LazySingleton<WidgetManager>::instance()->bellModule();
        QVERIFY(_bells);
        _bells->setFolderChooser([this](QWidget*) { return _folder.path(); });

        _view = LazySingleton<WidgetManager>::instance()->mainWidget()->webView();
        _browser = waitForMainBrowser(_view);
        QVERIFY(_browser);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/demo/bells.html")));
        QVERIFY(waitForJs(_browser, QStringLiteral("typeof window.cefQuery === 'function'")));
    }

    void boughtRingtoneLandsInTheChosenFolder()
    {
        evalJs(_browser, QStringLiteral("send('bell.download.do', {id: 601})"));
        const QString saved = _folder.filePath(QStringLiteral("演示铃声.m4r"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 30000);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), belltest::served(&_service, QStringLiteral("/media/bell-601.mp3")));
        QCOMPARE(_service.requestsTo(QStringLiteral("/pay/buy")).size(), 0);
    }
};

TUVO_BROWSER_TEST_MAIN(TestBellFromPage)
#include "tst_BellFromPage.moc"
