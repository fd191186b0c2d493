#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class BrowserWidget;

// The object the page's query functions call over the web channel (main thread). It hands each call
// to the browser's client on the browser UI thread and carries answers back.
class QueryChannel : public QObject
{
    Q_OBJECT
public:
    explicit QueryChannel(BrowserWidget* owner);

    // The reply holds an answer given at once, or null.
    Q_INVOKABLE QVariant query(const QString& documentToken, double queryId, const QString& request,
                               bool persistent);
    Q_INVOKABLE void cancel(const QString& documentToken, double queryId);

signals:
    void answered(const QString& documentToken, double queryId, bool success, int errorCode,
                  const QString& message);

private:
    BrowserWidget* _owner;
};
