#include "ui/TuvoLoginWidget.h"

#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "core/LogText.h"
#include "core/Settings.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/LoginInfo.h"
#include "net/TokenInfoResponse.h"
#include "net/TuvoWebHttpApi.h"
#include "net/UserInfoResponse.h"
#include "net/userInfoMgr.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/ShownText.h"
#include "ui/TuvoLoginWidgetForm.h"
#include "ui/TuvoOherLogin.h"
#include "web/TuvoWebView.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
const int kLoadingTickMs = 1000;
const int kRelayoutDelayMs = 1000;
const int kMaxDots = 3;
const int kFormPage = 0;
const int kWebPage = 1;
const char kRegisterPage[] = "/user/pc-reg";
const char kForgetPage[] = "/user/pc-forget-pwd";
// Should the window never be exposed (no compositor shows it), the browser comes all the same.
const int kBrowserHoldLimitMs = 2000;

// Shared by every login dialog of the process.
int loadingDots = 0;

// The holder reports a network failure or a time-out as "failed" with a code of its own.
bool isTransportFailure(const BaseEntity& entity)
{
    return entity.message == QLatin1String("failed") && (entity.state < 0 || entity.state == 4);
}
} // namespace

TuvoLoginWidget::TuvoLoginWidget(QWidget* parent) : BaseMainWidget(parent), ui(new Ui::TuvoLoginWidget)
{
    ui->setupUi(this);
    scaleWidget(this, false);
    setResizable(false);
    ui->tabWidget->setCurrentIndex(kFormPage);
    if (QTabBar* tabBar = ui->tabWidget->findChild<QTabBar*>()) {
        tabBar->hide();
    }
    initWidget();
    moveToScreenCenter();
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, &TuvoLoginWidget::keepFocusOnTheForm);
}

TuvoLoginWidget::~TuvoLoginWidget()
{
    // QWidget's destructor still hides the window, which moves the focus.
    disconnect(_focusWatch);
    releaseWebView();
}

void TuvoLoginWidget::initWidget()
{
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->tabWidget), static_cast<QWidget*>(ui->labelLogin),
          static_cast<QWidget*>(ui->pushButtonClose), static_cast<QWidget*>(ui->pushButtonLogin),
          static_cast<QWidget*>(ui->pushButtonMicroBlog), static_cast<QWidget*>(ui->pushButtonRegister),
          static_cast<QWidget*>(ui->pushButtonWeChat), static_cast<QWidget*>(ui->lineEditAccount),
          static_cast<QWidget*>(ui->lineEditPassword), static_cast<QWidget*>(ui->widgetChoose),
          static_cast<QWidget*>(ui->labelLoginMsg), static_cast<QWidget*>(ui->widgetLogo)}) {
        scaleWidget(widget, true);
    }
    ui->labelLoginMsg->hide();
    _loadingTimer = new QTimer(this);
    connect(_loadingTimer, &QTimer::timeout, this, &TuvoLoginWidget::onLoadingTimerTimeout);
    LazySingleton<userInfoMgr>::instance()->setToken(QString());
    readLoginInfo();
    initialFocusWidget()->setFocus(Qt::OtherFocusReason);
}

QString TuvoLoginWidget::loginFailedText()
{
    return tr("登录失败,请检查网络后重试");
}

QString TuvoLoginWidget::tokenFailedText()
{
    return tr("登录凭证获取失败,请重新登录");
}

QWidget* TuvoLoginWidget::initialFocusWidget() const
{
    return ui->lineEditAccount->text().isEmpty() ? ui->lineEditAccount : ui->lineEditPassword;
}

void TuvoLoginWidget::showEvent(QShowEvent* event)
{
    BaseMainWidget::showEvent(event);
    if (_holdsBrowser) {
        if (QWindow* window = windowHandle()) {
            window->installEventFilter(this);
        }
        QTimer::singleShot(kBrowserHoldLimitMs, this, &TuvoLoginWidget::releaseBrowserHold);
    }
    // So a user can type at once.
    activateWindow();
    if (ui->tabWidget->currentIndex() == kFormPage && !ui->lineEditAccount->hasFocus() &&
        !ui->lineEditPassword->hasFocus()) {
        initialFocusWidget()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TuvoLoginWidget::readLoginInfo()
{
    qInfo("readLoginInfo");
    if (readSetting(QString::fromLatin1(LoginInfo::settingKey()), QString()).toString().isEmpty()) {
        qWarning("no jsonLoginInfo");
        return;
    }
    const LoginInfo info = LoginInfo::readSaved();
    ui->lineEditAccount->setText(info.username);
    ui->checkBoxRemember->setChecked(info.shouldRememberPassword == 1);
    if (info.shouldRememberPassword == 1) {
        ui->lineEditPassword->setText(info.password);
    }
}

void TuvoLoginWidget::writeLoginInfo()
{
    qInfo("writeLoginInfo");
    LoginInfo info;
    info.username = ui->lineEditAccount->text().trimmed();
    info.shouldRememberPassword = ui->checkBoxRemember->checkState() == Qt::Checked ? 1 : 0;
    // A password is what was typed: blanks are part of it.
    info.password = info.shouldRememberPassword == 1 ? ui->lineEditPassword->text() : QString();
    info.shouldAutoLogin = 0;
    LoginInfo::writeSaved(info);
}

void TuvoLoginWidget::on_pushButtonLogin_clicked()
{
    // One press, one request: a running login or token request is not started again.
    if (_request != Request::Idle) {
        return;
    }
    const QString account = ui->lineEditAccount->text();
    const QString password = ui->lineEditPassword->text();
    if (account.isEmpty() || password.isEmpty()) {
        auto* box = new MesgBoxWidhget(this);
        box->setTitle(tr("警告"));
        box->setMessage(tr("账号或密码没有输入..."));
        box->layoutButtons(false);
        box->show();
        return;
    }
    watchLoginReply(TuvoWebHttpApi::login(this, account, password));
}

void TuvoLoginWidget::slot_openLogin(QString _param)
{
    if (_request != Request::Idle) {
        return;
    }
    watchLoginReply(TuvoWebHttpApi::openLogin(this, _param));
}

void TuvoLoginWidget::watchLoginReply(EntityNetworkReplyHolder* reply)
{
    _loginReply = reply;
    _request = Request::Login;
    // At once: the holder's start signal comes a turn of the event loop later.
    setBusy();
    connect(reply, &EntityNetworkReplyHolder::signal_onStart, this, &TuvoLoginWidget::slot_onWebLoginStart);
    connect(reply, &EntityNetworkReplyHolder::signal_onFinish, this, &TuvoLoginWidget::slot_onWebLoginFinish);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoLoginWidget::slot_onWebLoginSuccess);
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoLoginWidget::slot_onWebLoginFailed);
    connect(reply, &EntityNetworkReplyHolder::signal_onError, this, &TuvoLoginWidget::slot_onWebLoginFailure);
}

void TuvoLoginWidget::setBusy()
{
    ui->pushButtonRegister->setEnabled(false);
    ui->pushButtonLogin->setEnabled(false);
    ui->labelLoginMsg->setStyleSheet(QStringLiteral("color:#666666;"));
    ui->labelLoginMsg->setText(tr("正在登陆,请稍等..."));
    ui->labelLoginMsg->show();
    _loadingTimer->start(kLoadingTickMs);
}

void TuvoLoginWidget::slot_onWebLoginStart()
{
    if (sender() == _loginReply && _request == Request::Login) {
        setBusy();
    }
}

void TuvoLoginWidget::onLoadingTimerTimeout()
{
    ++loadingDots;
    ui->labelLoginMsg->setText(tr("正在登陆,请稍等") + QString(loadingDots, QLatin1Char('.')));
    if (loadingDots >= kMaxDots) {
        loadingDots = 0;
    }
}

void TuvoLoginWidget::showLoginResult(QString text)
{
    ui->pushButtonRegister->setEnabled(true);
    ui->pushButtonLogin->setEnabled(true);
    ui->labelLoginMsg->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    // Mostly the service's own message.
    ui->labelLoginMsg->setText(ShownText::bounded(text));
    _loadingTimer->stop();
}

void TuvoLoginWidget::endWithFailure(const BaseEntity& failure, const QString& fallback)
{
    _request = Request::Idle;
    const bool ownMessage = !isTransportFailure(failure) && !failure.message.isEmpty();
    showLoginResult(ownMessage ? failure.message : fallback);
}

void TuvoLoginWidget::slot_onWebLoginFinish()
{
    // Success goes on with the token; every failure reports itself.
}

void TuvoLoginWidget::slot_onWebLoginFailed(BaseEntity baseEntity)
{
    if (sender() != _loginReply || _request != Request::Login) {
        return;
    }
    qInfo("slot_onWebLoginFailed state:%d", baseEntity.state);
    endWithFailure(baseEntity, loginFailedText());
}

void TuvoLoginWidget::slot_onWebLoginFailure(QString response)
{
    if (sender() != _loginReply) {
        return;
    }
    // An HTTP error's body may carry the service's own message.
    qInfo("slot_onWebLoginFailure response length:%d", int(response.size()));
    UserInfoResponse reply;
    parseJsonEntity<UserInfoResponse>(response, &reply);
    if (_request == Request::Idle && !reply.message.isEmpty()) {
        showLoginResult(reply.message);
    }
}

void TuvoLoginWidget::slot_onWebLoginSuccess(QString response)
{
    if (sender() != _loginReply || _request != Request::Login) {
        return;
    }
    qInfo("slot_onWebLoginSuccess response:");
    UserInfoResponse reply;
    parseJsonEntity<UserInfoResponse>(response, &reply);
    LazySingleton<userInfoMgr>::instance()->setUserInfo(reply.result);
    requestSsoToken();
    writeLoginInfo();
}

void TuvoLoginWidget::requestSsoToken()
{
    _request = Request::Token;
    EntityNetworkReplyHolder* reply = TuvoWebHttpApi::getSsoToken(this);
    _tokenReply = reply;
    connect(reply, &EntityNetworkReplyHolder::signal_onFinish, this, &TuvoLoginWidget::slot_onGetTokenFinish);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoLoginWidget::slot_onGetTokenSuccess);
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoLoginWidget::slot_onGetTokenFailure);
}

void TuvoLoginWidget::slot_onGetTokenFinish() {}

void TuvoLoginWidget::slot_onGetTokenSuccess(QString response)
{
    if (sender() != _tokenReply || _request != Request::Token) {
        return;
    }
    qInfo("slot_onGetTokenSuccess response:");
    TokenInfoResponse reply;
    parseJsonEntity<TokenInfoResponse>(response, &reply);
    if (reply.result.token.size() > TokenInfo::kMaxSsoTokenChars) {
        // It would go into a header of every request and page load: the login fails instead.
        qWarning("slot_onGetTokenSuccess token refused: %d chars", int(reply.result.token.size()));
        endWithFailure(BaseEntity(), tokenFailedText());
        return;
    }
    LazySingleton<userInfoMgr>::instance()->setToken(reply.result.token);
    qInfo("slot_onGetTokenSuccess token:");
    _request = Request::Idle;
    _loadingTimer->stop();
    emit signal_loginSuccess();
    close();
}

void TuvoLoginWidget::slot_onGetTokenFailure(BaseEntity baseEntity)
{
    if (sender() != _tokenReply || _request != Request::Token) {
        return;
    }
    qInfo("slot_onGetTokenFailure state:%d", baseEntity.state);
    endWithFailure(baseEntity, tokenFailedText());
}

void TuvoLoginWidget::on_pushButtonWeChat_clicked()
{
    openOtherLogin(0);
}

void TuvoLoginWidget::on_pushButtonMicroBlog_clicked()
{
    openOtherLogin(1);
}

void TuvoLoginWidget::openOtherLogin(int type)
{
    // Application-modal and deletes itself on close; closed without a result it sends nothing.
    auto* window = new TuvoOherLogin(type);
    connect(window, &TuvoOherLogin::signal_openLogin, this, &TuvoLoginWidget::slot_openLogin);
    window->show();
}

void TuvoLoginWidget::setWebView(TuvoWebView* view)
{
    releaseWebView();
    _webView = view;
    if (view) {
        _webViewHome = view->parentWidget();
        connect(view, &TuvoWebView::loadFinish, this, &TuvoLoginWidget::slot_loadFinish);
        ui->verticalLayoutWeb->addWidget(view);
        view->show();
        // The web faces are hidden: the form paints first.
        _holdsBrowser = view->holdBrowserCreation();
    }
    QTimer::singleShot(kRelayoutDelayMs, this, &BaseWidget::slot_widgetResize);
}

bool TuvoLoginWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The window system paints an exposed window right after this filter, in the same event: the
    // browser is made from the next turn of the event loop.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(0, this, &TuvoLoginWidget::releaseBrowserHold);
    }
    return BaseMainWidget::eventFilter(watched, event);
}

void TuvoLoginWidget::releaseBrowserHold()
{
    if (!_holdsBrowser) {
        return;
    }
    _holdsBrowser = false;
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
    }
    if (_webView) {
        _webView->releaseBrowserCreation();
    }
}

void TuvoLoginWidget::keepFocusOnTheForm(QWidget*, QWidget* now)
{
    if (!now || !isAncestorOf(now)) {
        return;
    }
    const bool inView = _webView && _webView->isAncestorOf(now);
    if (now != this && !inView) {
        _formFocus = now;
        return;
    }
    // The lent view sits on the hidden web face while the form shows; what is typed is the form's.
    // The window itself takes the focus when the browser's own widget goes (it is made anew when a
    // page loads in another renderer).
    if (ui->tabWidget->currentIndex() == kFormPage) {
        QWidget* back = _formFocus ? _formFocus.data() : initialFocusWidget();
        back->setFocus(Qt::OtherFocusReason);
    }
}

void TuvoLoginWidget::releaseWebView()
{
    if (!_webView) {
        return;
    }
    disconnect(_webView, nullptr, this, nullptr);
    // Taken back already (the main window after a login) unless it still sits in this dialog.
    if (isAncestorOf(_webView)) {
        ui->verticalLayoutWeb->removeWidget(_webView);
        _webView->hide();
        _webView->setParent(_webViewHome.data());
    }
    // Closed before it painted: the browser is made where the view went back to.
    releaseBrowserHold();
    _webView = nullptr;
}

void TuvoLoginWidget::requestWebPage(const QString& path)
{
    if (!_webView) {
        return;
    }
    _webView->loadWebPage(path, false);
    _face = Face::WebRequested;
}

void TuvoLoginWidget::on_pushButtonRegister_clicked()
{
    requestWebPage(QString::fromLatin1(kRegisterPage));
}

void TuvoLoginWidget::on_pushButtonForget_clicked()
{
    requestWebPage(QString::fromLatin1(kForgetPage));
}

void TuvoLoginWidget::slot_loadFinish(bool)
{
    if (_face != Face::WebRequested) {
        return;
    }
    _face = Face::Web;
    ui->tabWidget->setCurrentIndex(kWebPage);
}

void TuvoLoginWidget::slot_webWidgetClose()
{
    if (_face == Face::Web) {
        _webFaceJustClosed = true;
        // The parser hands over a registration's account right after this, in the same turn.
        QTimer::singleShot(0, this, [this] { _webFaceJustClosed = false; });
    }
    _face = Face::Form;
    ui->tabWidget->setCurrentIndex(kFormPage);
}

void TuvoLoginWidget::slot_userRegAfter(QString _username, QString _password)
{
    // Only a registration made on this dialog's own web face may fill the form and log in.
    if (_face != Face::Web && !_webFaceJustClosed) {
        qDebug("slot_userRegAfter ignored: no registration page shown");
        return;
    }
    _webFaceJustClosed = false;
    qDebug("slot_userRegAfter _username:%s", qUtf8Printable(LogText::bounded(_username)));
    slot_webWidgetClose();
    ui->lineEditAccount->setText(_username);
    ui->lineEditPassword->setText(_password);
    on_pushButtonLogin_clicked();
    emit signal_userRegAfter(true);
}

void TuvoLoginWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        return;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return;
    }
    // Only the form logs in; a running login is not started again.
    if (ui->tabWidget->currentIndex() == kFormPage && _request == Request::Idle) {
        on_pushButtonLogin_clicked();
    }
}

void TuvoLoginWidget::on_pushButtonClose_clicked()
{
    close();
}

void TuvoLoginWidget::closeEvent(QCloseEvent* event)
{
    releaseWebView();
    BaseMainWidget::closeEvent(event);
}
