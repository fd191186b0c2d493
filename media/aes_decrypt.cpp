#include "media/aes_decrypt.h"

#include "core/AppConfig.h"

#include <QtGlobal>
#include <memory>
#include <openssl/evp.h>

namespace {
const int kBlockSize = 16;

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

int hexDigit(char character)
{
    // Compared as a signed byte: bytes from 0x80 up count as below 'a' too.
    const auto code = static_cast<signed char>(character);
    return code < 'a' ? code - '0' : code - 'a' + 10;
}

bool isWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}
} // namespace

QByteArray hexToBytes(const char* text, int* count)
{
    const int length = text ? int(qstrlen(text)) : 0;
    const int n = length / 2;
    QByteArray bytes(n, '\0'); // QByteArray keeps a zero byte after its data
    for (int i = 0; i < n; ++i) {
        const int value = hexDigit(text[2 * i]) * 16 + hexDigit(text[2 * i + 1]);
        bytes[i] = char(value & 0xff);
    }
    if (count) {
        *count = n;
    }
    return bytes;
}

std::optional<QByteArray> decryptBuffer(const QByteArray& bytes, int size, const QByteArray& key)
{
    if (size <= 0 || size % kBlockSize != 0 || size > bytes.size() || key.size() != kBlockSize) {
        return std::nullopt;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        return std::nullopt;
    }
    QByteArray plain(size + kBlockSize, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (EVP_DecryptUpdate(context.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(bytes.constData()), size) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) != 1 ||
        written + finalWritten != size) {
        return std::nullopt;
    }
    plain.truncate(size);
    const int padding = static_cast<unsigned char>(plain.at(size - 1));
    if (padding < 1 || padding > kBlockSize) {
        return std::nullopt;
    }
    plain.truncate(size - padding);
    return plain;
}

QString aes_decrypt(const QString& cipherHex)
{
    if (cipherHex.isEmpty()) {
        return QString();
    }
    const QByteArray text = cipherHex.toLatin1();
    int count = 0;
    const QByteArray bytes = hexToBytes(text.constData(), &count);
    const std::optional<QByteArray> plain = decryptBuffer(bytes, count, AppConfig::bellAddressKey().toUtf8());
    if (!plain) {
        return QString();
    }
    // The address ends at the first zero byte. UTF-8, so that an address with non-ASCII text goes
    // on to be percent-encoded from its own bytes.
    const int end = plain->indexOf('\0');
    const QString address = QString::fromUtf8(end < 0 ? *plain : plain->left(end));
    return isWebAddress(address) ? address : QString();
}
