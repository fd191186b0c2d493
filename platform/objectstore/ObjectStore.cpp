#include "platform/objectstore/ObjectStore.h"

#include "core/RequestMaker.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {
QHttpPart textPart(const QByteArray& name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + '"');
    part.setBody(value);
    return part;
}

// A file name inside a quoted header value: no quote, backslash or line break.
QByteArray headerSafeName(const QString& path)
{
    QByteArray name = QFileInfo(path).fileName().toUtf8();
    for (char& c : name) {
        if (c == '"' || c == '\\' || c == '\r' || c == '\n') {
            c = '_';
        }
    }
    return name;
}
} // namespace

ObjectStore::Result ObjectStore::putFile(const QString& host, const QString& token, const QString& key,
                                         const QString& localFile, int timeoutMs, bool (*stop)(void*),
                                         void* stopContext)
{
    Result result;
    // A host without a scheme is reached over https.
    QUrl url(host.contains(QLatin1String("://")) ? host : QStringLiteral("https://") + host);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        result.error = QStringLiteral("upload host is not an http(s) address");
        return result;
    }
    if (url.path().isEmpty()) {
        url.setPath(QStringLiteral("/"));
    }
    auto* file = new QFile(localFile);
    if (!file->open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read the file: ") + file->errorString();
        delete file;
        return result;
    }

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->append(textPart("token", token.toUtf8()));
    multiPart->append(textPart("key", key.toUtf8()));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"file\"; filename=\"" + headerSafeName(localFile) + '"');
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    filePart.setBodyDevice(file);
    file->setParent(multiPart);
    multiPart->append(filePart);

    // A manager of this thread's own. A redirect is the storage's answer: the parts hold the token.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        RequestMaker::post(&manager, QNetworkRequest(url), multiPart, kMaxAnswerBytes));
    if (!reply) {
        delete multiPart;
        result.error = QStringLiteral("no reply");
        return result;
    }

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    bool stopped = false;
    if (stop) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop(stopContext)) {
                stopped = true;
                loop.quit();
            }
        });
        poll.start(50);
    }
    // The answer is read as it comes, into a bounded buffer: a larger one ends the upload.
    QByteArray body;
    bool tooLarge = false;
    const auto readAnswer = [&] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((declared.isValid() && declared.toLongLong() > kMaxAnswerBytes) ||
            body.size() + reply->bytesAvailable() > kMaxAnswerBytes) {
            tooLarge = true;
            loop.quit();
            return;
        }
        body += reply->readAll();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, readAnswer);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, readAnswer);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished()) {
        loop.exec();
    }
    if (!tooLarge && reply->isFinished()) {
        readAnswer();
    }
    if (tooLarge || !reply->isFinished()) {
        reply->abort();
        result.error = tooLarge  ? QStringLiteral("answer larger than %1 bytes").arg(kMaxAnswerBytes)
                       : stopped ? QStringLiteral("stopped")
                                 : QStringLiteral("timed out");
        return result;
    }

    result.code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    if (result.code == 200) {
        result.key = answer.value(QStringLiteral("key")).toString();
        result.hash = answer.value(QStringLiteral("hash")).toString();
    } else {
        result.error = answer.value(QStringLiteral("error")).toString();
        if (result.error.isEmpty()) {
            result.error = reply->errorString();
        }
    }
    return result;
}
