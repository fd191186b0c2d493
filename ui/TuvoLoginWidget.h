#pragma once

#include "core/BaseEntity.h"
#include "shell/BaseMainWidget.h"

#include <QPointer>
#include <QScopedPointer>

class EntityNetworkReplyHolder;
class QTimer;
class TuvoWebView;

namespace Ui {
class TuvoLoginWidget;
}

// The dialog between start-up and the main window: the native login form and, on a borrowed web
// view, the service's register and forgotten-password pages. GUI thread only. Owns its form, timer
// and reply holders; the view stays the lender's and goes back to it, hidden, when the dialog
// closes or is deleted.
//
// Request states (_request) and their moves:
//   Idle     --login press, Return/Enter on the form, "user.reg.after"--> Login (busy look)
//   Login    --state 1--> Token (busy look)   --other state, HTTP error, time-out--> Idle + message
//   Token    --token--> signal_loginSuccess, closed   --failure--> Idle + message
// Faces: Form --register/forgot--> WebRequested --page load end--> Web --"webview.ui.close"--> Form
// The web faces are hidden at first: the lent view's browser is made only once this window has
// painted.
class TuvoLoginWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TuvoLoginWidget(QWidget* parent = nullptr);
    ~TuvoLoginWidget() override;

    void setWebView(TuvoWebView* view);
    void initWidget();
    void showLoginResult(QString text);
    void requestSsoToken();
    void openOtherLogin(int type);

    // The lines shown when the service gives no message of its own.
    static QString loginFailedText();
    static QString tokenFailedText();

signals:
    void signal_loginSuccess();
    void signal_userRegAfter(bool _flag);

public slots:
    void slot_webWidgetClose();
    void slot_openLogin(QString _param);
    void slot_userRegAfter(QString _username, QString _password);

private slots:
    void on_pushButtonLogin_clicked();
    void slot_onWebLoginStart();
    void slot_onWebLoginFinish();
    void slot_onWebLoginSuccess(QString response);
    void slot_onWebLoginFailure(QString response);
    void slot_onWebLoginFailed(BaseEntity baseEntity);
    void slot_onGetTokenFinish();
    void slot_onGetTokenSuccess(QString response);
    void slot_onGetTokenFailure(BaseEntity baseEntity);
    void on_pushButtonClose_clicked();
    void on_pushButtonRegister_clicked();
    void on_pushButtonForget_clicked();
    void slot_loadFinish(bool);
    void on_pushButtonWeChat_clicked();
    void on_pushButtonMicroBlog_clicked();
    void onLoadingTimerTimeout();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Request
    {
        Idle,
        Login,
        Token
    };
    enum class Face
    {
        Form,
        WebRequested,
        Web
    };

    void readLoginInfo();
    void writeLoginInfo();
    void watchLoginReply(EntityNetworkReplyHolder* reply);
    void setBusy();
    // Back to the idle form with the service's message, or the fallback when it gave none.
    void endWithFailure(const BaseEntity& failure, const QString& fallback);
    void requestWebPage(const QString& path);
    void releaseWebView();
    void releaseBrowserHold();
    // The browser takes the keyboard focus when it navigates; on the form face it goes back.
    void keepFocusOnTheForm(QWidget* old, QWidget* now);
    QWidget* initialFocusWidget() const;

    QScopedPointer<Ui::TuvoLoginWidget> ui;
    QPointer<EntityNetworkReplyHolder> _loginReply;
    QPointer<EntityNetworkReplyHolder> _tokenReply;
    QPointer<TuvoWebView> _webView;
    // Where the view goes back to.
    QPointer<QWidget> _webViewHome;
    Request _request = Request::Idle;
    Face _face = Face::Form;
    // "user.reg.after" closes the web face just before it hands over the new account.
    bool _webFaceJustClosed = false;
    // The lent view's browser waits for this window's first paint (its first exposure on the
    // screen, which paints it at once), or at most kBrowserHoldLimitMs once shown.
    bool _holdsBrowser = false;
    // The form field that had the keyboard focus last.
    QPointer<QWidget> _formFocus;
    QMetaObject::Connection _focusWatch;
    QTimer* _loadingTimer = nullptr;
};
