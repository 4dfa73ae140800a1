#pragma once
// In-process HTTP(S) servers on loopback for the tests of the HTTP layer,
// and a test certificate authority with the certificates they need.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/temp_folder.h"

class LocalServer {
public:
    // Plain HTTP, or HTTPS with the given certificate and key files.
    LocalServer();
    LocalServer(const std::string& certificateFile, const std::string& keyFile);
    ~LocalServer();

    httplib::Server& Routes() { return *server_; }
    // Starts listening on a free loopback port; false when that fails.
    bool Start();
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (https for a TLS server; host given
    // by `host`).
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

    // For handlers: waits until the server is shut down or the time passes.
    // True when the time passed.
    bool Hold(std::chrono::milliseconds time);
    // Ends every Hold at once.
    void ReleaseHolds();

private:
    std::unique_ptr<httplib::Server> server_;
    bool secure_ = false;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable released_;
    bool releasing_ = false;
};

// A raw loopback listener for what an HTTP server library would not do:
// each connection gets `reply` (possibly nothing) and is then closed, or
// held open until the listener ends when `hold` is set.
class RawServer {
public:
    RawServer(std::string reply, bool hold);
    ~RawServer();
    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    int Connections() const { return connections_.load(); }

private:
    std::string reply_;
    bool hold_;
    int listener_ = -1;
    int port_ = 0;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Certificates made once per test program.
struct TestCertificates {
    std::string caFile;                         // the authority a test installation trusts
    std::string serverCert, serverKey;          // localhost, 127.0.0.1
    std::string wrongHostCert, wrongHostKey;    // only "elsewhere.example"
    std::string selfSignedCert, selfSignedKey;  // localhost, not issued by the authority
};
const TestCertificates& Certificates();

// A program folder with settings.ini naming the test authority; the program
// path points into it while the object lives.
class TrustingInstallation {
public:
    explicit TrustingInstallation(bool trustTestCa = true);
    ~TrustingInstallation();
    const TempFolder& Folder() const { return folder_; }
    std::u16string File(const std::string& relative) const;

private:
    TempFolder folder_;
};
