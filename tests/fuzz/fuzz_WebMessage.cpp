// libFuzzer target: any query text of a page is read as a web message, logged and handled by the
// web message parser without a crash, and its log line never shows the value of a secret key.
#include "FuzzSupport.h"
#include "web/TuvoParseWebMedia.h"
#include "web/WebQueryText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

namespace {
using fuzz::check;

// Every secret key at any depth, also in JSON held in strings, holds the mask or the depth marker.
void checkMasked(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (WebQueryText::isSecretKey(it.key())) {
                check(it.value() == QJsonValue(QStringLiteral("***")) ||
                      it.value() == QJsonValue(QStringLiteral("...")));
            } else {
                checkMasked(it.value());
            }
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            checkMasked(item);
        }
    } else if (value.isString()) {
        QJsonParseError error;
        const QJsonDocument inner = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            checkMasked(inner.isObject() ? QJsonValue(inner.object()) : QJsonValue(inner.array()));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQtMessages();
    static TuvoParseWebMedia* const parser = new TuvoParseWebMedia;
    const QByteArray request(reinterpret_cast<const char*>(data), static_cast<int>(size));

    const QString logged = WebQueryText::requestForLog(request);
    QJsonParseError error;
    const QJsonDocument shown = QJsonDocument::fromJson(logged.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError) {
        checkMasked(shown.isObject() ? QJsonValue(shown.object()) : QJsonValue(shown.array()));
    }

    const QJsonDocument document = QJsonDocument::fromJson(request, &error);
    QString name;
    QJsonObject param;
    if (WebQueryText::readMessage(error, document, &name, &param)) {
        check(!name.isEmpty());
        const QString paramLogged = WebQueryText::paramForLog(param);
        const QJsonDocument paramShown = QJsonDocument::fromJson(paramLogged.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            checkMasked(paramShown.object());
        }
        parser->ParseWebMsg(name, param);
    }
    return 0;
}
