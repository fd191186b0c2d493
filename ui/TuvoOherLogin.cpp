#include "ui/TuvoOherLogin.h"

#include "core/AppConfig.h"
#include "net/TuvoWebHttpApi.h"
#include "platform/browser/BrowserProcess.h"
#include "platform/browser/UrlOrigin.h"
#include "platform/windowsystem/WindowSystem.h"
#include "ui/TuvoOherLoginForm.h"
#include "ui/TuvoOherLoginPage.h"
#include "web/JsonTextReader.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
const char kUserAgentPrefix[] = "tuvo windows 2.0 20160229;(windows);IDFA ";
const int kRelayoutDelayMs = 1000;
// A token page is a short JSON text; a longer page is no token page and is not read.
const int kMaxTokenPageChars = 64 * 1024;

// The page's text as the page shows it, read in a script world of our own (the page's scripts
// cannot change what is read), or null when it is longer than the bound: a long text never
// leaves the renderer.
QString pageTextScript()
{
    return QStringLiteral("(function () {"
                          "  var root = document.body || document.documentElement;"
                          "  if (!root) return '';"
                          "  var text = root.innerText;"
                          "  if (typeof text !== 'string') text = root.textContent || '';"
                          "  return text.length > %1 ? null : text;"
                          "})()")
        .arg(kMaxTokenPageChars);
}

// The open-login request's fields, in the order the service reads them.
const char* const kFormKeys[] = {"platform_id", "platform", "access_token", "refresh_token", "expires_in"};

QString openLoginForm(const QVariantMap& page)
{
    QStringList pairs;
    for (const char* key : kFormKeys) {
        const QString name = QLatin1String(key);
        // A missing key still sends its name with an empty value.
        pairs.append(name + QLatin1Char('=') + TuvoWebHttpApi::encodeValue(page.value(name).toString()));
    }
    return pairs.join(QLatin1Char('&'));
}
} // namespace

TuvoOherLogin::TuvoOherLogin(int loginType, QWidget* parent)
    : BaseMainWidget(parent), ui(new Ui::TuvoOherLogin), _loginType(loginType)
{
    ui->setupUi(this);
    // No BypassWindowManagerHint here: an override-redirect window takes no keyboard input.
    setWindowFlags(
        WindowSystem::windowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    scaleWidget(this, false);
    setResizable(false);
    scaleWidget(ui->pushButtonLoginType, true);
    scaleWidget(ui->pushButtonClose, true);
    showLoginType();

    // The engine's first object of the process may be this window's: the browsers' profile starts
    // the engine first, and tells when it cannot.
    BrowserProcess::profile();
    _webView = new QWebEngineView(this);
    _webView->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    connect(_webView, SIGNAL(loadFinished(bool)), this, SLOT(slot_loadFinished(bool)));
    connect(this, SIGNAL(signal_toPlainTextCallBack(QString)), this, SLOT(slot_toPlainTextCallBack(QString)));
    ui->verticalLayout_webView->addWidget(_webView);

    // No storage name: off the record, nothing survives the window.
    _profile = new QWebEngineProfile(this);
    _profile->setHttpUserAgent(QLatin1String(kUserAgentPrefix) + AppConfig::oauthDeviceId());
    _page = new TuvoOherLoginPage(_profile, this);
    _webView->setPage(_page);

    loadLoginPage();
    moveToScreenCenter();
}

TuvoOherLogin::~TuvoOherLogin()
{
    // The view, then the page, then their profile: a profile released under a living page makes the
    // engine warn and may crash it.
    delete _webView;
    delete _page;
    delete _profile;
    qDebug("TuvoOherLogin ~TuvoOherLogin...");
    delete ui;
}

void TuvoOherLogin::loadLoginPage()
{
    if (!_webView) {
        return;
    }
    const QString platform = _loginType == 0 ? QStringLiteral("wechat") : QStringLiteral("sina");
    _webView->load(QUrl(AppConfig::webBase() + QStringLiteral("/index/open-login?platform=") + platform));
    QTimer::singleShot(kRelayoutDelayMs, this, &TuvoOherLogin::slot_widgetResize);
}

void TuvoOherLogin::showLoginType()
{
    if (_loginType == 0) {
        ui->pushButtonLoginType->setStyleSheet(
            QStringLiteral("QPushButton{border-image: "
                           "url(:/images/Btn_pc_Weixin.png);background-repeat:no-repeat;border:none;}"
                           "QPushButton:hover { border-image:url(:/images/Btn_pc_Weixin2.png); }"
                           "QPushButton:pressed{ border-image:url(:/images/Btn_pc_Weixin3.png);}"));
    } else {
        ui->pushButtonLoginType->setStyleSheet(
            QStringLiteral("QPushButton{border-image: "
                           "url(:/images/Btn_pc_weibo.png);background-repeat:no-repeat;border:none;}"
                           "QPushButton:hover { border-image:url(:/images/Btn_pc_weibo2.png); }"
                           "QPushButton:pressed{ border-image:url(:/images/Btn_pc_weibo3.png);}"));
    }
}

void TuvoOherLogin::on_pushButtonLoginType_clicked()
{
    _loginType = _loginType == 0 ? 1 : 0;
    showLoginType();
    loadLoginPage();
}

void TuvoOherLogin::on_pushButtonClose_clicked()
{
    close();
}

void TuvoOherLogin::slot_loadFinished(bool _flag)
{
    slot_widgetResize();
    qDebug("slot_loadFinished:%d", _flag);
    // The platforms' own pages and any other site are never read: only the service's token page
    // may hand a login over.
    if (_handedOver || !isSameOrigin(_page->url(), QUrl(AppConfig::webBase()))) {
        return;
    }
    const QPointer<TuvoOherLogin> self(this);
    _page->runJavaScript(pageTextScript(), QWebEngineScript::ApplicationWorld, [self](const QVariant& text) {
        if (!self) {
            return;
        }
        if (text.type() != QVariant::String) {
            qWarning("TuvoOherLogin page text not read: none, or longer than %d characters",
                     kMaxTokenPageChars);
            return;
        }
        emit self->signal_toPlainTextCallBack(text.toString());
    });
}

void TuvoOherLogin::slot_loadUrlFinish(bool)
{
    qDebug("TuvoOherLogin slot_loadUrlFinish...");
}

void TuvoOherLogin::slot_toPlainTextCallBack(QString str)
{
    // The text carries tokens: it is never logged.
    qDebug("slot_toPlainTextCallBack str:");
    if (_handedOver || !str.contains(QLatin1String("access_token"))) {
        return;
    }
    _handedOver = true;
    bool success = false;
    // Whatever the text is, the service decides: a text that is no object sends five empty fields.
    const QVariantMap page = readJsonText(str, success).toMap();
    emit signal_openLogin(openLoginForm(page));
    close();
}

void TuvoOherLogin::resizeEvent(QResizeEvent*) {}
