// libFuzzer target: any text taken for an encrypted ringtone address decrypts to an http(s) address
// or to nothing, without a crash or a read outside the text, and an address encrypted under the
// build's key as the service does it comes back whole.
#include "FuzzSupport.h"
#include "core/AppConfig.h"
#include "media/aes_decrypt.h"

#include <memory>
#include <openssl/evp.h>

namespace {
using fuzz::check;

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// AES-128-ECB with PKCS#7 padding, as lower-case hexadecimal text.
QString encryptedHex(const QByteArray& plain, const QByteArray& key)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    check(EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                             reinterpret_cast<const unsigned char*>(key.constData()), nullptr) == 1);
    check(EVP_EncryptUpdate(context.get(), bytes, &written,
                            reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) == 1);
    check(EVP_EncryptFinal_ex(context.get(), bytes + written, &finalWritten) == 1);
    out.truncate(written + finalWritten);
    return QString::fromLatin1(out.toHex());
}

bool isWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QByteArray key = AppConfig::bellAddressKey().toUtf8();

    // As text from the service.
    const QString address = aes_decrypt(QString::fromLatin1(input));
    check(address.isEmpty() || isWebAddress(address));

    // As an address the service encrypted: the same address back, when it is one.
    const QString plain = QString::fromUtf8(input);
    if (isWebAddress(plain) && !plain.contains(QChar(0)) && plain.toUtf8() == input) {
        check(aes_decrypt(encryptedHex(input, key)) == plain);
    }

    // As cipher bytes under a key from the input itself.
    if (size >= 16) {
        const QByteArray ownKey = input.left(16);
        const QByteArray cipher = input.mid(16);
        const std::optional<QByteArray> decrypted = decryptBuffer(cipher, cipher.size(), ownKey);
        check(!decrypted || decrypted->size() < cipher.size());
        int count = -1;
        const QByteArray bytes = hexToBytes(cipher.constData(), &count);
        check(count == bytes.size() && count <= cipher.size() / 2);
    }
    return 0;
}
