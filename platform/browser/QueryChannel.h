#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

class BrowserWidget;

// The object the page's query functions call over the web channel (main thread). It hands each call
// to the browser's client on the browser UI thread and carries answers back. It keeps the bounds of
// the page side itself, since what reaches it is outside input: a request above the size bound, a
// document token above its own, or a request past the pending bounds of the document, is answered as
// cancelled at once, before anything of it is parsed or handed on.
class QueryChannel : public QObject
{
    Q_OBJECT
public:
    explicit QueryChannel(BrowserWidget* owner);

    // The reply holds an answer given at once ("<success 0|1>:<code>:<message>"), or null.
    Q_INVOKABLE QVariant query(const QString& documentToken, double queryId, const QString& request,
                               bool persistent);
    Q_INVOKABLE void cancel(const QString& documentToken, double queryId);

    // Not for the page (neither invokable nor slots): an answer to one of its queries, which then
    // stops being pending unless it is a persistent one answered with success; and the end of the
    // document that sent them.
    void sendAnswer(const QString& documentToken, qint64 queryId, bool success, int errorCode,
                    const QString& message);
    void releaseDocument();

signals:
    void answered(const QString& documentToken, double queryId, bool success, int errorCode,
                  const QString& message);

private:
    using Key = QPair<QString, qint64>; // document token, query number
    struct Pending
    {
        bool persistent = false;
        int length = 0;
    };
    void settle(const Key& key, bool success);
    void forget(QHash<Key, Pending>::iterator it);

    BrowserWidget* _owner;
    // The document's queries not answered yet, and the characters of their requests. One document
    // at a time: the main frame's; its tokens come from the page, so the bounds cover them all.
    QHash<Key, Pending> _pending;
    qint64 _pendingLength = 0;
};
