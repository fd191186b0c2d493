#pragma once

#include "LocalResponse.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

class CompressedBomb;
class LocalService;
struct LocalRequest;

// One client connection of the local service: HTTP/1.1 with keep-alive, one request at a time.
class LocalHttpConnection : public QObject
{
    Q_OBJECT
public:
    LocalHttpConnection(QTcpSocket* socket, LocalService* service);

private:
    void onReadyRead();
    void processBuffer();
    bool parseRequest(LocalRequest* request);
    void answer(const LocalResponse& response, bool keepAlive);
    // The bomb's stream after head, framed in chunks when chunked; then the connection closes.
    void sendCompressed(const QByteArray& head, const CompressedBomb& bomb, bool chunked);

    QPointer<QTcpSocket> _socket;
    LocalService* _service;
    QByteArray _buffer;
    bool _busy = false;
};
