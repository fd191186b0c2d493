#pragma once

#include "platform/browser/BrowserFrame.h"

#include <QAtomicInt>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QUrl>

class BrowserClient;
class BrowserWidget;
class QWidget;

// One browser: a page in its own widget, with an identifier. The handle may be held and used on any
// thread; the commands run on the main thread, where the widget lives.
class Browser : public QEnableSharedFromThis<Browser>
{
public:
    // Main thread. The widget goes into parent (or is a top-level window when parent is null); the
    // client's onAfterCreated follows on the browser UI thread.
    static QSharedPointer<Browser> create(const QSharedPointer<BrowserClient>& client, const QUrl& url,
                                          QWidget* parent = nullptr, bool isPopup = false);

    ~Browser();

    int identifier() const { return _identifier; }
    bool isPopup() const { return _isPopup; }
    // The browser of a browser view, known before the client hears of it.
    bool isInView() const { return _inView; }
    bool isSame(const QSharedPointer<Browser>& other) const { return other && other.data() == this; }
    bool isClosed() const { return _closed.loadAcquire() != 0; }
    QSharedPointer<BrowserClient> client() const { return _client; }
    BrowserFrame mainFrame() const;

    // Any thread.
    void loadUrl(const QUrl& url);
    void loadRequest(const QUrl& url, const QMap<QString, QString>& headers);
    void loadString(const QString& html, const QUrl& url);
    // Chromium's zoom levels: the factor is 1.2 to the power of the level.
    void setZoomLevel(double level);
    double zoomLevel() const;
    void goBack();
    void goForward();
    void setFocus(bool focus);
    // Ends the browser; the client's doClose and onBeforeClose follow.
    void closeBrowser(bool force);
    // True once the browser has ended; otherwise asks it to close and returns false.
    bool tryCloseBrowser();

    // Main thread only: the widget, null once the browser has ended.
    QWidget* widget() const;

    // Any thread: the answer to a page's query, dropped if that document is gone.
    void sendQueryAnswer(const QString& documentToken, qint64 queryId, bool success, int errorCode,
                         const QString& message);

    // An answer given while the page's query is still being delivered goes back with the delivery
    // instead of separately.
    struct ImmediateAnswer
    {
        QString documentToken;
        qint64 queryId = 0;
        bool given = false;
        bool success = false;
        int errorCode = 0;
        QString message;
    };

private:
    friend class BrowserWidget;
    friend class BrowserView;
    Browser(const QSharedPointer<BrowserClient>& client, bool isPopup, bool inView);
    static QSharedPointer<Browser> make(const QSharedPointer<BrowserClient>& client, const QUrl& url,
                                        QWidget* parent, bool isPopup, bool inView);
    void withWidget(std::function<void(BrowserWidget*)> command);

    const int _identifier;
    const bool _isPopup;
    const bool _inView;
    const QSharedPointer<BrowserClient> _client;
    QPointer<BrowserWidget> _widget; // main thread
    QAtomicInt _closed{0};
    mutable QMutex _mutex;
    QUrl _url;
    double _zoomLevel = 0.0;
    ImmediateAnswer* _immediateAnswer = nullptr; // under _mutex
};
