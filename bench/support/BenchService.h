#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

// An address on loopback where nothing listens: a request sent there fails at once.
inline QString refusedBase()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
