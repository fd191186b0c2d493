/*
 * Maps each fault kind to a LocalResponse and installs the routes that script those faults. A POST
 * to /__fault names a path and a kind. The kind is tried against LocalFaults, then HostileAnswers,
 * then HostileDoorAnswers, and the first table that knows it fills the response the service
 * scripts on that path. POST /__fault/clear drops every script. GET /elsewhere is the real answer
 * behind the "redirect" fault.
 */
#include "LocalFaults.h"

#include "HostileAnswers.h"
#include "HostileDoorAnswers.h"
#include "LocalService.h"

#include <QJsonObject>

namespace {
// Longer than any time-out of the client (10 s for API calls).
const int kLateMs = 15000;
// Gap in ms between ticks of a trickled body; the connection sends one byte per tick, so a 60-byte
// body takes about 18 s.
const int kTrickleMs = 300;

// What a well-formed success looks like, so a fault that delivers it late or slowly still tempts
// the client into taking it.
LocalResponse plausibleSuccess()
{
    // Shaped as state 1, message "ok" and a small result object, so a client that waits for it or
    // reads it slowly finds nothing to reject.
    return LocalResponse::json(1, QStringLiteral("ok"),
                               QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                                           {QStringLiteral("name"), QStringLiteral("fault")}});
}
} // namespace

QStringList LocalFaults::kinds()
{
    return {QStringLiteral("timeout"), QStringLiteral("never"),    QStringLiteral("malformed"),
            QStringLiteral("http404"), QStringLiteral("http500"),  QStringLiteral("drop"),
            QStringLiteral("dropmid"), QStringLiteral("redirect"), QStringLiteral("trickle")};
}

bool LocalFaults::response(const QString& kind, const LocalService& service, LocalResponse* out)
{
    // Only this file's own kinds are handled here; the HostileAnswers and HostileDoorAnswers kinds
    // are left to the control route.
    if (kind == QLatin1String("timeout")) {
        *out = LocalResponse::late(plausibleSuccess(), kLateMs);
    } else if (kind == QLatin1String("never")) {
        *out = LocalResponse::neverAnswer();
    } else if (kind == QLatin1String("malformed")) {
        *out = LocalResponse::raw(200,
                                  "{\"state\":1,\"message\":\"ok\",\"result\":{\"id\":", "application/json");
    } else if (kind == QLatin1String("http404")) {
        *out = LocalResponse::raw(404, "<html><body>Not Found</body></html>", "text/html");
    } else if (kind == QLatin1String("http500")) {
        *out = LocalResponse::raw(500, "<html><body>Internal Server Error</body></html>", "text/html");
    } else if (kind == QLatin1String("drop")) {
        *out = LocalResponse::dropConnection();
    } else if (kind == QLatin1String("dropmid")) {
        *out = LocalResponse::dropMidBody(plausibleSuccess(), 12);
    } else if (kind == QLatin1String("redirect")) {
        // Same server, another origin: whatever follows it reaches a real answer.
        QString other = service.baseUrl();
        other.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        *out = LocalResponse::redirect(other.toUtf8() + "/elsewhere");
    } else if (kind == QLatin1String("trickle")) {
        *out = LocalResponse::trickle(plausibleSuccess(), kTrickleMs);
    } else {
        // False lets installControl go on to the other answer tables.
        return false;
    }
    // out is written only on this path; after a false it is left as it was.
    return true;
}

void LocalFaults::installControl(LocalService* service)
{
    // path must start with '/'. If it does not, or if none of the three tables knows the kind, the
    // answer is state 0 "unknown fault" and nothing is scripted.
    service->route("POST", QStringLiteral("/__fault"), [service](const LocalRequest& r) {
        LocalResponse fault;
        const QString path = r.field(QStringLiteral("path"));
        const QString kind = r.field(QStringLiteral("kind"));
        // The || short-circuits, so a bad path is rejected before any table is asked, and each
        // later table is consulted only when the ones before it gave false.
        if (!path.startsWith(QLatin1Char('/')) ||
            (!response(kind, *service, &fault) && !HostileAnswers::response(kind, *service, &fault) &&
             !HostileDoorAnswers::response(kind, path, *service, &fault))) {
            return LocalResponse::json(0, QStringLiteral("unknown fault"));
        }
        // The scripted fault is what the service plays for later requests on path, until
        // /__fault/clear.
        service->script(path, fault);
        return LocalResponse::json(1, QStringLiteral("ok"));
    });
    // Removes every scripted path at once; a single fault cannot be removed on its own.
    service->route("POST", QStringLiteral("/__fault/clear"), [service](const LocalRequest&) {
        service->clearScripts();
        return LocalResponse::json(1, QStringLiteral("ok"));
    });
    // The target of the "redirect" fault, so a client that follows the redirect gets a well-formed
    // success.
    service->route("GET", QStringLiteral("/elsewhere"),
                   [](const LocalRequest&) { return plausibleSuccess(); });
}
