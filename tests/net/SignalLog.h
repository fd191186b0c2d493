/*
 * Connects to the signals of the three holder kinds, with this log as the context, and appends one
 * short tag per emission to events, so tests can compare the order of start, success, failure,
 * abort and finish. Entity and plain holders stamp failureAt from the clock started at
 * construction; the download watch also keeps the saved path and a count of progress emissions.
 * waitForLast turns the event loop until the newest tag begins with one of the given endings.
 */
#pragma once

#include "core/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/NetWorkReplyHolder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QtTest>

// Records a holder's signals as short texts in the order they arrive.
class SignalLog : public QObject
{
public:
    // Tags carry their arguments ("failure:<state>:<message>", "error:<body>"), so waitForLast
    // matches them by prefix.
    QStringList events;
    QElapsedTimer clock;
    // Milliseconds from construction to the last failure signal of an entity or plain holder; -1
    // until one comes.
    qint64 failureAt = -1;

    SignalLog() { clock.start(); }

    // Several watch calls may share one log; tests clear events between them so the next request's
    // tags stand alone.
    void watch(EntityNetworkReplyHolder* h)
    {
        connect(h, &EntityNetworkReplyHolder::signal_onStart, this, [this] { events << "start"; });
        connect(h, &EntityNetworkReplyHolder::signal_onFinish, this, [this] { events << "finish"; });
        connect(h, &EntityNetworkReplyHolder::signal_onRawSuccess, this,
                [this](QString) { events << "raw"; });
        connect(h, &EntityNetworkReplyHolder::signal_onSuccess, this,
                [this](QString) { events << "success"; });
        connect(h, &EntityNetworkReplyHolder::signal_onFailure, this, [this](BaseEntity e) {
            failureAt = clock.elapsed();
            events << QStringLiteral("failure:%1:%2").arg(e.state).arg(e.message);
        });
        connect(h, &EntityNetworkReplyHolder::signal_onAbort, this, [this] { events << "abort"; });
        connect(h, &EntityNetworkReplyHolder::signal_onError, this,
                [this](QString body) { events << QStringLiteral("error:%1").arg(body); });
    }

    void watch(NetWorkReplyHolder* h)
    {
        connect(h, &NetWorkReplyHolder::signal_onStart, this, [this] { events << "start"; });
        connect(h, &NetWorkReplyHolder::signal_onFinish, this, [this] { events << "finish"; });
        connect(h, &NetWorkReplyHolder::signal_onSuccess, this, [this](QString) { events << "success"; });
        connect(h, &NetWorkReplyHolder::signal_onFailure, this, [this](int code) {
            failureAt = clock.elapsed();
            events << QStringLiteral("failure:%1").arg(code);
        });
        connect(h, &NetWorkReplyHolder::signal_onAbort, this, [this] { events << "abort"; });
        connect(h, &NetWorkReplyHolder::signal_onError, this,
                [this](QString body) { events << QStringLiteral("error:%1").arg(body); });
    }

    QString successPath;
    // Counts every progress emission, while events gets a single "progress" for each unbroken run
    // of them.
    int progressCount = 0;

    void watch(NetWorkDownloadReplyHolder* h)
    {
        connect(h, &NetWorkDownloadReplyHolder::signal_onStart, this, [this] { events << "start"; });
        connect(h, &NetWorkDownloadReplyHolder::signal_onFinish, this, [this] { events << "finish"; });
        connect(h, &NetWorkDownloadReplyHolder::signal_onSuccess, this, [this](QString path) {
            successPath = path;
            events << "success";
        });
        connect(h, &NetWorkDownloadReplyHolder::signal_onFailure, this,
                [this](int code) { events << QStringLiteral("failure:%1").arg(code); });
        connect(h, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
                [this](double, qlonglong, qlonglong) {
                    if (events.isEmpty() || events.last() != "progress") {
                        events << "progress";
                    }
                    ++progressCount;
                });
        connect(h, &NetWorkDownloadReplyHolder::signal_abort, this, [this] { events << "abort"; });
    }

    // Waits until the last event is one of the given ones, then a little longer for stragglers.
    bool waitForLast(const QStringList& endings, int timeoutMs = 5000, int settleMs = 150)
    {
        // Only the newest tag is tested, by prefix; QTest::qWaitFor turns the event loop between
        // tests, so the watched signals can arrive.
        const bool ok = QTest::qWaitFor(
            [&] {
                for (const QString& e : endings) {
                    if (!events.isEmpty() && events.last().startsWith(e)) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // The settle wait runs whether or not the ending came, and the result reports only whether
        // the ending came.
        QTest::qWait(settleMs);
        return ok;
    }
};
