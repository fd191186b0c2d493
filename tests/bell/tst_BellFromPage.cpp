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

#include <QDir>
#include <QTemporaryDir>
#include <sys/stat.h>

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
    DemoBells* _demo = nullptr;

private slots:
    void initTestCase()
    {
        _sounds = belltest::startService(&_service);
        QVERIFY(_sounds);
        _demo = DemoBells::installDemo(&_service, _sounds);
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

    void namesFromTheService_data()
    {
        QTest::addColumn<int>("bellId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing"); // the user's files in the folder
        QTest::addColumn<QString>("saved");
        const QString cjk70(70, QChar(0x94c3));
        const QString cjk69 = cjk70.left(69) + QStringLiteral(".m4r");
        const QString bell = QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("the name of a file of the user's")
            << 631 << QStringLiteral("晨光") << QStringList{QStringLiteral("晨光.m4r")}
            << QStringLiteral("晨光 (1).m4r");
        QTest::newRow("two points") << 632 << QStringLiteral("..") << QStringList() << bell;
        QTest::newRow("a point") << 633 << QStringLiteral(".") << QStringList{bell}
                                 << QStringLiteral("tuvo-bell (1).m4r");
        QTest::newRow("blanks") << 634 << QStringLiteral("   ")
                                << QStringList{bell, QStringLiteral("tuvo-bell (1).m4r")}
                                << QStringLiteral("tuvo-bell (2).m4r");
        QTest::newRow("70 CJK characters") << 635 << cjk70 << QStringList() << cjk69;
        QTest::newRow("200 CJK characters") << 636 << QString(200, QChar(0x94c3)) << QStringList{cjk69}
                                            << cjk70.left(69) + QStringLiteral(" (1).m4r");
        QTest::newRow("a bidi override") << 637 << QStringLiteral("evil\u202Egpj.exe") << QStringList()
                                         << QStringLiteral("evil_gpj.exe.m4r");
    }
    // The page's "bell.download.do" of ringtones with such names: each lands under a free name with
    // the user's mode, next to the user's files, which stay as they were.
    void namesFromTheService()
    {
        QFETCH(int, bellId);
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(QString, saved);
        QTemporaryDir folder;
        _bells->setFolderChooser([&folder](QWidget*) { return folder.path(); });
        for (const QString& file : existing) {
            QFile theirs(folder.filePath(file));
            QVERIFY(theirs.open(QIODevice::WriteOnly) && theirs.write(file.toUtf8()) > 0);
        }
        _demo->addBell(
            {bellId, name, QStringLiteral("2"), 1, _sounds->mediaUrl(QStringLiteral("bell-601.mp3"))});
        const mode_t previous = ::umask(022);
        evalJs(_browser, QStringLiteral("send('bell.download.do', {id: %1})").arg(bellId));
        QStringList expected = existing;
        expected << saved;
        expected.sort();
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                                  expected, 30000);
        ::umask(previous);
        _bells->setFolderChooser([this](QWidget*) { return _folder.path(); });
        QFile file(folder.filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), belltest::served(&_service, QStringLiteral("/media/bell-601.mp3")));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file.fileName()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0644);
        for (const QString& other : existing) {
            QFile theirs(folder.filePath(other));
            QVERIFY(theirs.open(QIODevice::ReadOnly));
            QCOMPARE(theirs.readAll(), other.toUtf8());
        }
    }
};

TUVO_BROWSER_TEST_MAIN(TestBellFromPage)
#include "tst_BellFromPage.moc"
