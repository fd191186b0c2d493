/*
 * Runs two more LocalService instances as origins that are not the service's own. The other-port
 * host redirects every request it has no route for to the other host, keeping the same target. The
 * other host answers through the main service's routes. install starts both and adds a POST route
 * on the main service that lists the requests each of them recorded.
 */
#include "ForeignHosts.h"

#include <QJsonArray>
#include <QJsonObject>

ForeignHosts::ForeignHosts(LocalService* service) : QObject(service)
{
    // secondBase is read per request, once the second host listens and its port is known; r.target
    // carries the path and the query unchanged.
    _otherPort.setFallback(
        [this](const LocalRequest& r) { return LocalResponse::redirect(secondBase().toUtf8() + r.target); });
    // The routes are looked up on each request, so routes and scripts added to the service later
    // also apply here.
    _otherHost.setFallback([service](const LocalRequest& r) { return service->routed(r); });
}

ForeignHosts* ForeignHosts::install(LocalService* service)
{
    auto* hosts = new ForeignHosts(service);
    // When either cannot listen, the object is deleted and null is returned, before any listing
    // route is added.
    if (!hosts->_otherPort.start() ||
        !hosts->_otherHost.start(0, QHostAddress(QStringLiteral("127.0.0.2")))) {
        delete hosts;
        return nullptr;
    }
    service->route("POST", QStringLiteral("/__foreign"), [hosts](const LocalRequest&) {
        QJsonArray list;
        // Turns each request into an object holding the origin that received it, its path and its
        // headers as name and value pairs.
        const auto record = [&list](const LocalService& host, const QList<LocalRequest>& requests) {
            for (const LocalRequest& r : requests) {
                QJsonArray headers;
                for (const auto& header : r.headers) {
                    headers.append(
                        QJsonArray{QString::fromLatin1(header.first), QString::fromLatin1(header.second)});
                }
                list.append(QJsonObject{{QStringLiteral("origin"), host.baseUrl()},
                                        {QStringLiteral("path"), r.path},
                                        {QStringLiteral("headers"), headers}});
            }
        };
        // First-hop requests come first, then second-hop ones, each in its recorded order.
        record(hosts->_otherPort, hosts->_otherPort.requests());
        record(hosts->_otherHost, hosts->_otherHost.requests());
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("requests"), list}});
    });
    return hosts;
}
