#pragma once

#include "shell/BaseMainWidget.h"

#include <QString>

class QResizeEvent;
class TuvoOherLoginPage;
class QWebEngineProfile;
class QWebEngineView;

namespace Ui {
class TuvoOherLogin;
}

// The WeChat / Weibo login window: shows the service's open-login page for one platform in a Qt
// WebEngine view of its own (a private profile, so every opening starts without cookies) and hands
// the form text of the token page that follows a platform login to its owner, once, then closes.
// GUI thread only. Application-modal, deletes itself on close; owns its form, view, page and
// profile, and releases the page before the profile.
//
// Only a page from the web base's origin is read, and only up to 64 Ki characters of its text; the
// first token page wins:
//   state            | move                                         | next
//   waiting          | load end on the web base's origin            | text requested
//   waiting          | text with "access_token"                     | handed over (signal, close)
//   handed over      | any later load end or text                   | handed over (nothing sent)
class TuvoOherLogin : public BaseMainWidget
{
    Q_OBJECT
public:
    // loginType 0 is WeChat, any other value Weibo.
    explicit TuvoOherLogin(int loginType, QWidget* parent = nullptr);
    ~TuvoOherLogin() override;

signals:
    // The form body for TuvoWebHttpApi::openLogin: platform_id, platform, access_token,
    // refresh_token and expires_in, each value percent-encoded.
    void signal_openLogin(QString _param);
    void signal_toPlainTextCallBack(QString str);

private slots:
    void on_pushButtonLoginType_clicked();
    void on_pushButtonClose_clicked();
    void slot_loadFinished(bool _flag);
    void slot_loadUrlFinish(bool _loadFlag);
    void slot_toPlainTextCallBack(QString str);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadLoginPage();
    void showLoginType();

    Ui::TuvoOherLogin* ui;
    int _loginType;
    QWebEngineView* _webView = nullptr;
    QWebEngineProfile* _profile = nullptr;
    TuvoOherLoginPage* _page = nullptr;
    bool _handedOver = false;
};
