#include "CryptoProvider.h"

#include <climits>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace tuvoinfo {

namespace {
int refusePassphrase(char*, int, int, void*)
{
    return -1;
}

struct PKeyCtxFree
{
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PKeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree>;

struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
} // namespace

void PKeyFree::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

CryptoProvider::CryptoProvider()
{
    m_context = OSSL_LIB_CTX_new();
    if (!m_context) {
        return;
    }
    m_default = OSSL_PROVIDER_load(m_context, "default");
    m_legacy = OSSL_PROVIDER_load(m_context, "legacy");
    m_valid = m_default && m_legacy;
}

CryptoProvider::~CryptoProvider()
{
    if (m_legacy) {
        OSSL_PROVIDER_unload(m_legacy);
    }
    if (m_default) {
        OSSL_PROVIDER_unload(m_default);
    }
    OSSL_LIB_CTX_free(m_context);
}

bool CryptoProvider::md5(const void* data, std::size_t size, unsigned char digest[Md5Size])
{
    if (!m_valid) {
        return false;
    }
    EVP_MD* md = EVP_MD_fetch(m_context, "MD5", nullptr);
    if (!md) {
        return false;
    }
    unsigned int length = 0;
    const bool ok = EVP_Digest(data, size, digest, &length, md, nullptr) == 1 && length == Md5Size;
    EVP_MD_free(md);
    return ok;
}

bool CryptoProvider::randomBytes(unsigned char* out, std::size_t size)
{
    return m_valid && RAND_bytes_ex(m_context, out, size, 0) == 1;
}

PKeyPtr CryptoProvider::generateRsaKey(unsigned bits)
{
    if (!m_valid) {
        return nullptr;
    }
    PKeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(m_context, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 || EVP_PKEY_generate(ctx.get(), &key) != 1) {
        return nullptr;
    }
    return PKeyPtr(key);
}

bool CryptoProvider::privateKeyToPem(EVP_PKEY* key, std::string& pem)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return false;
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0 || !data) {
        return false;
    }
    pem.assign(data, static_cast<std::size_t>(size));
    return true;
}

PKeyPtr CryptoProvider::rsaKeyFromPem(const std::string& pem)
{
    if (!m_valid || pem.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    PKeyPtr key(
        PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, refusePassphrase, nullptr, m_context, nullptr));
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) {
        return nullptr;
    }
    return key;
}

std::size_t CryptoProvider::rsaSize(EVP_PKEY* key)
{
    const int size = key ? EVP_PKEY_get_size(key) : 0;
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

bool CryptoProvider::rsaEncrypt(EVP_PKEY* key, const unsigned char* in, std::size_t size,
                                std::vector<unsigned char>& out)
{
    PKeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(m_context, key, nullptr));
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &length, in, size) != 1) {
        return false;
    }
    out.resize(length);
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &length, in, size) != 1) {
        return false;
    }
    out.resize(length);
    return true;
}

bool CryptoProvider::rsaDecrypt(EVP_PKEY* key, const unsigned char* in, std::size_t size,
                                std::vector<unsigned char>& out)
{
    PKeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(m_context, key, nullptr));
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, size) != 1) {
        return false;
    }
    out.resize(length);
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, in, size) != 1) {
        return false;
    }
    out.resize(length);
    return true;
}

} // namespace tuvoinfo
