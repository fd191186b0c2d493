#include "platform/system/DataProtector.h"

#include "core/AppPaths.h"
#include "core/PendingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kPrefix[] = "v1:";
const int kKeySize = 32;
const int kNonceSize = 12;
const int kTagSize = 16;

// Writes key into a file without a name and links it as path, never over another key: a process
// killed on the way leaves nothing behind (where the file cannot be named without /proc, a marked
// temporary file that the next creation sweeps).
bool linkNewKey(const QString& path, const QByteArray& key)
{
    PendingFile file(path, PendingFile::Naming::AtCommit);
    // The commit flushes it to the disk before it is named.
    if (!file.open() || file.file().write(key) != key.size()) {
        return false;
    }
    return file.commit(PendingFile::Commit::KeepOther, 0600);
}

bool readKeyFile(const QByteArray& path, QByteArray* key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    QByteArray data(kKeySize + 1, '\0');
    ssize_t n = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0) {
        n = ::read(fd, data.data(), size_t(data.size()));
    }
    ::close(fd);
    if (n != kKeySize) {
        return false;
    }
    data.truncate(kKeySize);
    *key = data;
    return true;
}
} // namespace

DataProtector::DataProtector() : DataProtector(defaultKeyFilePath()) {}

DataProtector::DataProtector(const QString& keyFilePath) : _keyFilePath(keyFilePath) {}

QString DataProtector::defaultKeyFilePath()
{
    return joinPath(joinPath(appDataPath(), QStringLiteral("protect")), QStringLiteral("user.key"));
}

bool DataProtector::isProtected(const QString& stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

bool DataProtector::loadKey(bool create)
{
    if (!_key.isEmpty()) {
        return true;
    }
    const QByteArray path = QFile::encodeName(_keyFilePath);
    if (readKeyFile(path, &_key)) {
        return true;
    }
    const QString folder = QFileInfo(_keyFilePath).absolutePath();
    if (!create || QFileInfo::exists(_keyFilePath) || !makePrivateFolder(folder)) {
        qWarning("DataProtector: no usable key file");
        return false;
    }
    PendingFile::sweep(folder);
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
        return false;
    }
    // Written whole, then linked into place: a second process racing us either wins (and we read
    // its key) or loses; nobody ever sees a half-written key.
    if (linkNewKey(_keyFilePath, key)) {
        _key = key;
        return true;
    }
    return readKeyFile(path, &_key);
}

bool DataProtector::protect(const QByteArray& clear, QString* stored)
{
    if (!loadKey(true)) {
        return false;
    }
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1) {
        return false;
    }
    QByteArray cipher(clear.size() + kTagSize, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(_key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &length,
                          reinterpret_cast<const unsigned char*>(clear.constData()), clear.size()) == 1 &&
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + length, &finalLength) ==
            1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, cipher.data() + length + finalLength) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        return false;
    }
    cipher.truncate(length + finalLength + kTagSize);
    *stored = QLatin1String(kPrefix) + QString::fromLatin1((nonce + cipher).toBase64());
    return true;
}

bool DataProtector::unprotect(const QString& stored, QByteArray* clear)
{
    if (!isProtected(stored)) {
        return false;
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(sizeof(kPrefix)) - 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize || !loadKey(false)) {
        return false;
    }
    const QByteArray& all = decoded.decoded;
    const int cipherSize = all.size() - kNonceSize - kTagSize;
    QByteArray tag = all.right(kTagSize);
    QByteArray plain(cipherSize, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(_key.constData()),
                           reinterpret_cast<const unsigned char*>(all.constData())) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &length,
                          reinterpret_cast<const unsigned char*>(all.constData()) + kNonceSize,
                          cipherSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        return false;
    }
    plain.truncate(length + finalLength);
    *clear = plain;
    return true;
}
