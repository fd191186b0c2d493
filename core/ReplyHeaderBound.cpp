#include "core/ReplyHeaderBound.h"

#include "core/BuildQt.h"
#include "core/LogText.h"

#include <QEvent>
#include <QMetaMethod>
#include <QNetworkReply>
#include <QtCore/private/qobject_p.h>
#include <QtDebug>

namespace {
// Qt's network thread hands an answer's head to its reply by a queued call of this slot; its first
// argument is the header lines in the order they came.
const char kHandOverName[] = "replyDownloadMetaData";
const char kHeaderLinesType[] = "QList<QPair<QByteArray,QByteArray> >";

int findHandOver(const QMetaObject* meta)
{
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == kHandOverName && method.parameterCount() > 0 &&
            method.parameterTypes().constFirst() == kHeaderLinesType) {
            return i;
        }
    }
    qWarning("reply header bound: Qt's hand-over of an answer's head was not found; answers keep "
             "all their header lines");
    return -1;
}

// The slot's index in the meta-object of Qt's HTTP reply (one for all of them), or -1 when this Qt
// hands the head over some other way: the bound then cannot apply.
int handOverIndex(const QMetaObject* meta)
{
    static const int index = findHandOver(meta);
    return index;
}

// The header lines that a queued call of the hand-over at index carries, or null for any other
// call. Every event of this type is a QMetaCallEvent in the Qt that watch() found running (Qt itself
// casts them so): no run-time type check, which would import a private symbol of Qt's (so this file
// is built without the sanitizer's check of casts and member calls, see core/CMakeLists.txt).
ReplyHeaderBound::HeaderLines* handedOverLines(QEvent* event, int index)
{
    auto* call = static_cast<QMetaCallEvent*>(event);
    if (call->id() != index || call->args() == nullptr || call->args()[1] == nullptr) {
        return nullptr;
    }
    return static_cast<ReplyHeaderBound::HeaderLines*>(call->args()[1]);
}

bool isCookieLine(const QByteArray& name)
{
    return name.compare(QByteArrayLiteral("set-cookie"), Qt::CaseInsensitive) == 0;
}
} // namespace

ReplyHeaderBound::ReplyHeaderBound(QNetworkReply* reply) : QObject(reply) {}

int ReplyHeaderBound::trim(HeaderLines* lines)
{
    int bytes = 0;
    int cookies = 0;
    HeaderLines kept;
    for (const auto& line : qAsConst(*lines)) {
        const int size = line.first.size() + line.second.size();
        const bool cookie = isCookieLine(line.first);
        if (kept.size() == kMostLines || bytes + size > kMostBytes ||
            (cookie && (cookies == kMostCookieLines || line.second.size() > kMostCookieLineBytes))) {
            continue;
        }
        kept.append(line);
        bytes += size;
        cookies += cookie ? 1 : 0;
    }
    const int left = lines->size() - kept.size();
    if (left > 0) {
        *lines = kept;
    }
    return left;
}

bool ReplyHeaderBound::appliesTo(const char* runningQt)
{
    return BuildQt::is(runningQt);
}

void ReplyHeaderBound::watch(QNetworkReply* reply)
{
    if (reply == nullptr || !reply->inherits("QNetworkReplyHttpImpl") || !BuildQt::isRunning()) {
        return;
    }
    if (handOverIndex(reply->metaObject()) >= 0) {
        reply->installEventFilter(new ReplyHeaderBound(reply));
    }
}

bool ReplyHeaderBound::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MetaCall) {
        return false;
    }
    auto* lines = handedOverLines(event, handOverIndex(watched->metaObject()));
    if (lines == nullptr) {
        return false;
    }
    const int before = lines->size();
    const int left = trim(lines);
    if (left > 0) {
        auto* reply = static_cast<QNetworkReply*>(watched);
        qWarning("answer header lines left out: %d of %d, url:%s", left, before,
                 qUtf8Printable(LogText::address(reply->url().toString())));
    }
    return false;
}
