#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

// The text of a bridge query: read as a web message {name, param}, and written for the log with its
// secrets masked. Stateless; any thread.
class WebQueryText
{
public:
    // The message of a parsed query: false for text that is not a JSON object or names nothing.
    // A param that is not an object reads as empty.
    static bool readMessage(const QJsonParseError& error, const QJsonDocument& document, QString* name,
                            QJsonObject* param);

    // The request as it may be logged: its own text when there is nothing to mask in it, else the
    // values of secret keys masked at any depth, also inside JSON held in string values, and every
    // address (scheme://...) in a string value shown by LogText::address; a long one cut to a prefix
    // followed by its length; one that is not JSON by its length only. Control characters show as
    // U+FFFD.
    static QString requestForLog(const QByteArray& request);
    // The same for a request already parsed: its text, of size bytes in UTF-8.
    static QString documentForLog(const QJsonParseError& error, const QJsonDocument& document,
                                  const QString& text, int size);
    // The same for a message's parameters, without parsing them again.
    static QString paramForLog(const QJsonObject& param);
    // A key whose name contains pass, pwd, token or secret, in any letter case.
    static bool isSecretKey(const QString& key);
    // Characters of a logged request or parameter object before it is cut.
    static constexpr int kLogPrefixLength = 1000;
};
