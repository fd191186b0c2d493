#pragma once

#include <QByteArray>
#include <QString>

// Protects small secrets (a remembered password) for the current user: AES-256-GCM under a random
// per-user key kept in a private file. Stored form: "v1:" + base64(nonce | cipher text | tag).
class DataProtector
{
public:
    DataProtector();
    explicit DataProtector(const QString& keyFilePath);

    bool protect(const QByteArray& clear, QString* stored);
    bool unprotect(const QString& stored, QByteArray* clear);

    static bool isProtected(const QString& stored);
    static QString defaultKeyFilePath();

    QString keyFilePath() const { return _keyFilePath; }

private:
    bool loadKey(bool create);

    QString _keyFilePath;
    QByteArray _key;
};
