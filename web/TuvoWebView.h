#pragma once

#include "web/WebPageType.h"

#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>
#include <string>

class Browser;
class QTimer;

// The service's fixed request headers for a page load; returns true.
bool get_header(QMap<QString, QString>& headerMap);

// Hosts the process's main browser and steers its pages. Windows lend the view to each other;
// the browser is a child widget, so it moves along when the view is re-parented.
class TuvoWebView : public QWidget
{
    Q_OBJECT
public:
    explicit TuvoWebView(QWidget* parent = nullptr);
    ~TuvoWebView() override;

    void updateWebPage(const WEB_PAGE_TYPE& _webPage, bool withHeaders);
    void loadWebPage(QString path, bool withHeaders);
    void showMvInfo(QString id);
    void showSoundInfo(QString id);
    void searchMusic(QString keyword);
    void reLoad(std::string url);
    void loadRememberedUrl();
    QString webUrl(QString path) const;
    void createBrowser();

    // The page path of a page value, empty when the native side cannot open it.
    static QString pagePath(int webPage);
    // Reloads of one address after consecutive failures before the view gives up on it.
    static constexpr int kMaxFailedReloads = 3;

signals:
    void loadFinish(bool);

public slots:
    void gotoBack();
    void gotoForward();
    void slot_reLoad(bool _flag);
    void slot_clearCefCookie();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSharedPointer<Browser> mainBrowser() const;
    void createBrowserWithClient();
    void placeBrowserWidget();
    // A reload after a failure, unless the bound is reached.
    bool mayReloadAfterFailure();
    void loadWithHeaders(const QString& url);
    void reloadAfterFailure(bool withHeaders);

    QString _url;
    bool _headerReload = false;
    // The request with the service headers is under way: its own end is the page's end.
    bool _headerLoadActive = false;
    int _failedReloads = 0;
    int _loadGeneration = 0;
    bool _browserRequested = false;
    QTimer* _clientWait = nullptr;
    QPointer<QWidget> _browserWidget;
};
