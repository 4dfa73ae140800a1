#pragma once
// The service simulator (tools/service-simulator) as a child process of a
// test: started with a fresh state folder, stopped with the object. Its
// HTTPS certificate is issued by a test authority whose certificate is
// CaFile(); name it in a test installation's settings.ini ("caBundle").
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

class ServiceSimulator {
public:
    ServiceSimulator() = default;
    ~ServiceSimulator() { Stop(); }
    ServiceSimulator(const ServiceSimulator&) = delete;
    ServiceSimulator& operator=(const ServiceSimulator&) = delete;

    // Starts the program (its path, usually the NVX_SERVICE_SIMULATOR
    // definition of the test's CMake) with extra arguments such as
    // {"--fault", "test:status=302"}; waits at most 5 s for it to serve.
    bool Start(const std::string& program, const std::vector<std::string>& arguments = {});
    // Ends the program (SIGTERM, then SIGKILL after 3 s) and reaps it.
    void Stop();
    bool IsRunning() { return process_.IsRunning(); }
    pid_t Pid() const { return process_.Pid(); }

    int HttpPort() const { return httpPort_; }
    int HttpsPort() const { return httpsPort_; }
    // "http://127.0.0.1:<port>" + path
    std::string HttpUrl(std::string_view path) const;
    // "https://localhost:<port>" + path
    std::string HttpsUrl(std::string_view path) const;
    std::string CaFile() const;

    // Replaces one endpoint's behaviour: settings such as "delay=200&status=500"
    // ("" for the normal answer). True when the simulator accepted them.
    bool Set(std::string_view endpoint, std::string_view settings);
    // Every endpoint back to its start-up behaviour; the request log cleared.
    bool Reset();
    // The requests received since the start or the last Reset, one a line:
    // method, target, and a tab and the body when there is one (for single
    // sign-on only the user field).
    std::string Requests();

    // A plain HTTP exchange with the simulator's control port: the status
    // (0 when the exchange failed) and the body.
    int Exchange(std::string_view method, std::string_view target, std::string& body);

private:
    TempFolder state_;
    ChildProcess process_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
};
