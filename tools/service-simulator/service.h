#pragma once
// The simulated service: every endpoint the client talks to, each of which
// can be told to answer late, with another status, without Last-Modified,
// with a truncated body or by dropping the connection.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

enum class BodyMode { Full, Truncated, Drop, Garbage, Html };

struct EndpointBehaviour {
    int delayMs = 0;
    int status = 0;  // 0 = the endpoint's normal answer
    bool lastModified = true;
    BodyMode body = BodyMode::Full;
    bool newer = false;    // dashboard and hotspots: serve the newer version
    std::string date;      // overrides the version's Last-Modified date
    std::string text;      // report: the answer text
    size_t padBytes = 0;   // bytes added to the body, to play an oversized answer
};

// The endpoints' names: test, portal, sso, dashboard, hotspots, report.
const std::vector<std::string>& EndpointNames();

// body: full, truncated (half, then the connection closes), drop (closed
// before any answer) or garbage (a complete answer whose body is not what
// the endpoint serves).
// Applies "key=value" settings (delay, status, last-modified, body, version,
// date, text; "no-last-modified" alone) to a behaviour. False names the
// first setting that is not understood in `error`.
bool ApplySetting(EndpointBehaviour& behaviour, const std::string& key, const std::string& value,
                  std::string& error);
// "endpoint:key=value,key=value" from the command line.
bool ApplyFault(std::map<std::string, EndpointBehaviour>& behaviours, const std::string& fault,
                    std::string& error);

struct ServiceOptions {
    std::string dashboardDir;
    std::string hotspotsFile;
    std::string workDir;
    std::string user = "demo@nuvella.example";
    std::string password = "demo";
    std::map<std::string, EndpointBehaviour> behaviours;
};

class CSimulatedService {
public:
    explicit CSimulatedService(ServiceOptions options);
    // False when a package could not be made.
    bool Prepare();
    // Routes of the service on a server; `control` adds the control endpoint.
    void Mount(httplib::Server& server, bool control);
    void Stop() { stopping_ = true; }
    bool QuitRequested() const { return quit_; }

private:
    EndpointBehaviour Behaviour(const std::string& endpoint);
    void Log(const std::string& line);
    // Sleeps the endpoint's delay; false when the simulator is stopping.
    bool Delay(const EndpointBehaviour& behaviour);

    ServiceOptions options_;
    std::mutex lock_;
    std::map<std::string, EndpointBehaviour> initial_;
    std::map<std::string, std::string> packages_;  // "<op>/old|new" -> zip, made on first use
    std::string hotspotsOld_, hotspotsNew_;
    std::vector<std::string> log_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> quit_{false};
};
