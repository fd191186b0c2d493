#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

class QNetworkReply;

// What one answer's header lines may cost the thread that takes the answer. Qt 5 merges repeated
// header lines one at a time and parses every Set-Cookie line afresh at each new one, on the reply's
// own thread and before the reply signals anything: 5,000 Set-Cookie lines hold it for about 8 s,
// 20,000 other lines for 1 to 2 s. A watched reply's header lines are trimmed as they cross from
// Qt's network thread, before they are merged: the first kMostLines lines and kMostBytes, and among
// them at most kMostCookieLines Set-Cookie lines of at most kMostCookieLineBytes each (browsers keep
// a cookie to 4 KiB as well). Lives as a child of its reply, on the reply's thread.
class ReplyHeaderBound : public QObject
{
public:
    using HeaderLines = QList<QPair<QByteArray, QByteArray>>;

    static constexpr int kMostLines = 100;
    static constexpr int kMostBytes = 256 * 1024;
    static constexpr int kMostCookieLines = 50;
    static constexpr int kMostCookieLineBytes = 4096;

    // Leaves the lines past the bounds out; returns how many went.
    static int trim(HeaderLines* lines);
    // From now on the reply's header lines are trimmed when they arrive. A reply that is not Qt's
    // HTTP reply (a refused scheme, a file) is left alone, and so is every reply when the running Qt
    // is not the one this was built for (said once in the log): the bound reads a private event.
    static void watch(QNetworkReply* reply);
    // Whether the bound applies under the Qt of that version.
    static bool appliesTo(const char* runningQt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ReplyHeaderBound(QNetworkReply* reply);
};
