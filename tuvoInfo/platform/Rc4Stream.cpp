/*
 * Wraps an OpenSSL RC4 context fetched through the provider's library context. Any failure in the
 * constructor leaves m_ctx null, and apply then returns false, so isValid tells whether the key
 * was taken.
 */
#include "Rc4Stream.h"

#include "CryptoProvider.h"

#include <climits>
#include <openssl/evp.h>

namespace tuvoinfo {

Rc4Stream::Rc4Stream(CryptoProvider& provider, const unsigned char key[KeySize])
{
    if (!provider.isValid()) {
        return;
    }
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(provider.context(), "RC4", nullptr);
    if (!cipher) {
        return;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The cipher must expect exactly KeySize bytes, so the whole key array is used as the key.
    if (ctx && EVP_CIPHER_get_key_length(cipher) == static_cast<int>(KeySize) &&
        EVP_EncryptInit_ex2(ctx, cipher, key, nullptr, nullptr) == 1) {
        m_ctx = ctx;
    } else {
        EVP_CIPHER_CTX_free(ctx);
    }
    EVP_CIPHER_free(cipher);
}

Rc4Stream::~Rc4Stream()
{
    EVP_CIPHER_CTX_free(m_ctx);
}

bool Rc4Stream::apply(unsigned char* data, std::size_t size)
{
    if (!m_ctx) {
        return false;
    }
    while (size > 0) {
        // EVP_EncryptUpdate takes an int length, so larger buffers go in chunks of at most INT_MAX
        // / 2 bytes. The keystream carries on from one call to the next.
        const int chunk = size > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(size);
        int written = 0;
        if (EVP_EncryptUpdate(m_ctx, data, &written, data, chunk) != 1 || written != chunk) {
            return false;
        }
        data += chunk;
        size -= static_cast<std::size_t>(chunk);
    }
    return true;
}

} // namespace tuvoinfo
