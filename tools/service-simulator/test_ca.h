#pragma once
// A throw-away certificate authority for the service simulator and the
// tests: made fresh in memory on every start, never shipped, trusted only
// where a test installation names it in "caBundle".
#include <memory>
#include <string>
#include <vector>

struct PemPair {
    std::string certificate;
    std::string privateKey;
};

class CTestCa {
public:
    ~CTestCa();
    CTestCa(const CTestCa&) = delete;
    CTestCa& operator=(const CTestCa&) = delete;

    // None when the keys or the certificate cannot be made.
    static std::unique_ptr<CTestCa> Create(const std::string& commonName);

    const std::string& CertificatePem() const { return certificatePem_; }

    // A server certificate for the given host names and IP addresses, signed
    // by this authority (or self-signed when selfSigned is set, for tests of
    // an untrusted peer).
    bool IssueServerCertificate(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ipAddresses,
                                PemPair& out, bool selfSigned = false) const;

private:
    CTestCa() = default;
    void* key_ = nullptr;   // EVP_PKEY
    void* cert_ = nullptr;  // X509
    std::string certificatePem_;
};

// Writes text to a file; false on failure. Private keys get mode 0600.
bool WritePemFile(const std::string& path, const std::string& text, bool isPrivate);
