/*
 * Creates a certificate authority in memory, issues server certificates from it and writes PEM
 * text to files. Authority and server certificates are built the same way: a new key, the basic
 * fields from MakeCertificate, the extensions, and the signature last because it covers everything
 * before it. The OpenSSL objects are raw pointers: the authority's pair belongs to the object and
 * is freed by its destructor, while the others are freed by the function that made them.
 */
#include "test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Null on failure; the caller owns the key.
EVP_PKEY* MakeKey()
{
    return EVP_EC_gen("P-256");
}

bool SetRandomSerial(X509* cert)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    // With the top bit clear, the number fits 16 bytes in DER; otherwise a zero byte would be put
    // in front to keep it positive.
    bytes[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (!number)
        return false;
    // Writes into the certificate's own serial field, so the result must not be freed.
    const bool ok = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) != nullptr;
    BN_free(number);
    return ok;
}

// `value` is in OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context lets
// "hash" find the subject's public key, so that key must be set before this call.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        return false;
    // -1 appends. The certificate takes a copy, so the extension is freed here either way.
    const bool ok = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// A certificate with the subject's name and key; the issuer's name comes
// from `issuer` (the certificate itself when null).
X509* MakeCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer)
{
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    X509_NAME* name = X509_NAME_new();
    // Version 2 is the encoding of X.509 v3, which extensions require. Validity starts an hour
    // back, to allow for a peer whose clock is a little slow, and ends 30 days ahead. The chain
    // stops at the first failure, including a null name.
    bool ok = name && X509_set_version(cert, 2) == 1 && SetRandomSerial(cert) &&
              X509_gmtime_adj(X509_getm_notBefore(cert), -3600) && X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 30) &&
              X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>("Service simulator (testing only)"), -1,
                                         -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1 &&
              X509_set_subject_name(cert, name) == 1 &&
              X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name) == 1 &&
              X509_set_pubkey(cert, subjectKey) == 1;
    // Both name setters copy the name, and the certificate holds its own reference to the key, so
    // the caller still frees its key.
    X509_NAME_free(name);
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

std::string ToPem(X509* cert)
{
    std::string text;
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio && PEM_write_bio_X509(bio, cert) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The data lies in the BIO's buffer and has to be copied before the BIO is freed.
        text.assign(data, size_t(size));
    }
    BIO_free(bio);
    return text;
}

std::string ToPem(EVP_PKEY* key)
{
    std::string text;
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted; the file mode in WritePemFile is what
    // limits access to it.
    if (bio && PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        text.assign(data, size_t(size));
    }
    BIO_free(bio);
    return text;
}

}  // namespace

CTestCa::~CTestCa()
{
    X509_free(static_cast<X509*>(cert_));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

std::unique_ptr<CTestCa> CTestCa::Create(const std::string& commonName)
{
    std::unique_ptr<CTestCa> ca(new CTestCa());
    EVP_PKEY* key = MakeKey();
    // Stored before the check, as is the certificate below, so every early return frees them
    // through the destructor.
    ca->key_ = key;
    if (!key)
        return nullptr;
    X509* cert = MakeCertificate(commonName, key, nullptr);
    ca->cert_ = cert;
    if (!cert)
        return nullptr;
    // "pathlen:0" lets this authority sign server certificates but no further authorities.
    const bool ok = AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                    AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                    AddExtension(cert, cert, NID_subject_key_identifier, "hash") &&
                    X509_sign(cert, key, EVP_sha256()) > 0;
    if (!ok)
        return nullptr;
    ca->certificatePem_ = ToPem(cert);
    return ca->certificatePem_.empty() ? nullptr : std::move(ca);
}

bool CTestCa::IssueServerCertificate(const std::vector<std::string>& dnsNames,
                                     const std::vector<std::string>& ipAddresses, PemPair& out, bool selfSigned) const
{
    std::string names;
    for (const auto& dns : dnsNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + dns;
    for (const auto& ip : ipAddresses)
        names += (names.empty() ? "IP:" : ",IP:") + ip;
    const std::string commonName = dnsNames.empty() ? (ipAddresses.empty() ? "server" : ipAddresses[0]) : dnsNames[0];

    EVP_PKEY* key = MakeKey();
    if (!key)
        return false;
    // Issuer and signer must change together: a null issuer puts the certificate's own name in as
    // issuer, and its own key then has to sign.
    X509* issuer = selfSigned ? nullptr : static_cast<X509*>(cert_);
    EVP_PKEY* signer = selfSigned ? key : static_cast<EVP_PKEY*>(key_);
    X509* cert = MakeCertificate(commonName, key, issuer);
    bool ok = cert != nullptr;
    ok = ok && AddExtension(cert, issuer ? issuer : cert, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && AddExtension(cert, issuer ? issuer : cert, NID_key_usage, "critical,digitalSignature");
    ok = ok && AddExtension(cert, issuer ? issuer : cert, NID_ext_key_usage, "serverAuth");
    ok = ok && (names.empty() || AddExtension(cert, issuer ? issuer : cert, NID_subject_alt_name, names));
    ok = ok && X509_sign(cert, signer, EVP_sha256()) > 0;
    if (ok) {
        out.certificate = ToPem(cert);
        out.privateKey = ToPem(key);
        // `out` may be partly filled when this fails, so use it after true alone.
        ok = !out.certificate.empty() && !out.privateKey.empty();
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

bool WritePemFile(const std::string& path, const std::string& text, bool isPrivate)
{
    // The mode given to open applies to a newly created file. Without the unlink, an existing file
    // would keep its wider permissions.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, isPrivate ? 0600 : 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take less than it is offered, so the loop goes on from `done`.
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            close(fd);
            return false;
        }
        done += size_t(written);
    }
    // close can still report a failed write.
    return close(fd) == 0;
}
