#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
typedef struct ossl_provider_st OSSL_PROVIDER;
typedef struct evp_pkey_st EVP_PKEY;

namespace tuvoinfo {

struct PKeyFree
{
    void operator()(EVP_PKEY* key) const;
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

// OpenSSL in a library context of our own (default and legacy providers), so neither the process's
// OpenSSL configuration nor other users of OpenSSL in the process change what we compute.
// One per operation, like a provider handle.
class CryptoProvider
{
public:
    enum : std::size_t
    {
        Md5Size = 16
    };

    CryptoProvider();
    ~CryptoProvider();
    CryptoProvider(const CryptoProvider&) = delete;
    CryptoProvider& operator=(const CryptoProvider&) = delete;

    bool isValid() const { return m_valid; }
    OSSL_LIB_CTX* context() const { return m_context; }

    bool md5(const void* data, std::size_t size, unsigned char digest[Md5Size]);
    bool randomBytes(unsigned char* out, std::size_t size);

    PKeyPtr generateRsaKey(unsigned bits);
    // Unencrypted PKCS#8 PEM.
    bool privateKeyToPem(EVP_PKEY* key, std::string& pem);
    // Only RSA keys; never asks for a pass phrase.
    PKeyPtr rsaKeyFromPem(const std::string& pem);
    // RSA with PKCS#1 v1.5 padding, big-endian as OpenSSL gives it.
    bool rsaEncrypt(EVP_PKEY* key, const unsigned char* in, std::size_t size,
                    std::vector<unsigned char>& out);
    bool rsaDecrypt(EVP_PKEY* key, const unsigned char* in, std::size_t size,
                    std::vector<unsigned char>& out);
    static std::size_t rsaSize(EVP_PKEY* key);

private:
    OSSL_LIB_CTX* m_context = nullptr;
    OSSL_PROVIDER* m_default = nullptr;
    OSSL_PROVIDER* m_legacy = nullptr;
    bool m_valid = false;
};

} // namespace tuvoinfo
