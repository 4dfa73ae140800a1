#pragma once
// A real FreeRADIUS on loopback in a network namespace of its own (PEAP
// with MSCHAPv2 inside, a configuration folder of the test's own), and
// eapol_test, wpa_supplicant's EAP code, speaking to it from inside that
// namespace.
#include <filesystem>
#include <string>

#include "real_peers.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

// A certificate and its key, made with openssl.
struct TestCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// A CA and the server certificates the cases need, in a folder of their own.
class TestCertificates {
public:
    TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The CA the secure network trusts, and another one.
    TestCertificate trustedCa;
    TestCertificate untrustedCa;
    // Servers: radius.nuvella.example from the trusted CA, another name from
    // it, and radius.nuvella.example from the untrusted one.
    TestCertificate server;
    TestCertificate otherName;
    TestCertificate untrustedServer;
    bool made = false;

private:
    TestCertificate MakeCa(const std::string& name);
    TestCertificate MakeServer(const std::string& name, const std::string& hostName, const TestCertificate& ca);
    TempFolder folder_;
};

class RadiusServer {
public:
    RadiusServer() = default;
    RadiusServer(const RadiusServer&) = delete;
    RadiusServer& operator=(const RadiusServer&) = delete;

    // Starts it with that server certificate and users file, and waits
    // until it is ready.
    bool Start(const TestCertificate& server, const std::string& users);
    // Everything it logged in debug mode.
    std::string Log() const;
    // eapol_test with that network block, in the server's namespace.
    ToolRun Authenticate(const std::string& networkBlock) const;

private:
    TempFolder folder_;
    ChildProcess server_;
};

// The network block wpa_supplicant gets from NetworkManager for the
// connection in that keyfile: the 802.1X and security settings, the
// identities as bytes.
std::string NetworkBlockFromKeyfile(const Keyfile& keyfile);
