#pragma once

#include <cstddef>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace tuvoinfo {

class CryptoProvider;

// RC4 with a 128-bit key from the provider's legacy algorithms. Encryption and decryption are the
// same operation.
class Rc4Stream
{
public:
    enum : std::size_t
    {
        KeySize = 16
    };

    Rc4Stream(CryptoProvider& provider, const unsigned char key[KeySize]);
    ~Rc4Stream();
    Rc4Stream(const Rc4Stream&) = delete;
    Rc4Stream& operator=(const Rc4Stream&) = delete;

    bool isValid() const { return m_ctx != nullptr; }
    // In place.
    bool apply(unsigned char* data, std::size_t size);

private:
    EVP_CIPHER_CTX* m_ctx = nullptr;
};

} // namespace tuvoinfo
