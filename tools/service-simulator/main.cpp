// The service simulator: every endpoint of the hotspot service on loopback,
// for the demo installation and the integration tests.
//
//   service-simulator --state-dir DIR [--port-file FILE] [--http-port N]
//       [--https-port N] [--dashboard-dir DIR] [--hotspots FILE]
//       [--user NAME] [--password TEXT] [--fault ENDPOINT:KEY=VALUE,...]...
//
// Endpoints (HTTP and HTTPS alike):
//   GET  /test                         test server: 200 "OK"
//   GET  /portal/                      the portal page that redirects lead to
//   POST /sso/login, /sso/link         single sign-on (form fields user, pwd):
//                                      token / redirect-url, or error; a set
//                                      text=... is answered instead
//   GET  /dashboard/package?op=X&platform=win   dashboard zip, Last-Modified
//   GET  /hotspots/list.csv            hotspot list, Last-Modified
//   POST /eqa/report/                  usage report (answer text: text=...)
// Control (HTTP only): GET|POST /control/set?endpoint=E&key=value...
//   (replaces that endpoint's behaviour), POST /control/reset,
//   GET /control/requests, POST /control/quit.
// Behaviour keys: delay=MS, status=CODE, last-modified=yes|no,
//   body=full|truncated|drop|garbage|html, version=old|new, date=HTTP-DATE,
//   text=TEXT, pad=BYTES (added to the body).
//
// The HTTPS certificate comes from a test authority made at every start;
// its certificate is written to DIR/ca.pem. Trust it only in test and demo
// installations (settings.ini "caBundle").
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "service.h"
#include "test_ca.h"

namespace {

int Usage(const std::string& problem)
{
    std::cerr << "service-simulator: " << problem << "\n"
              << "usage: service-simulator --state-dir DIR [--port-file FILE] [--host ADDRESS]\n"
                 "         [--http-port N] [--https-port N] [--dashboard-dir DIR] [--hotspots FILE]\n"
                 "         [--user NAME] [--password TEXT] [--fault ENDPOINT:KEY=VALUE,...]\n";
    return 2;
}

bool ReadPort(const char* text, int& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = int(value);
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    if (!WritePemFile(temporary, text, false))
        return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Stop with whoever started us, even when it could not clean up.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    ServiceOptions options;
    std::string stateDir, portFile, host = "127.0.0.1";
    int httpPort = 0, httpsPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto take = [&](std::string& into) {
            if (!value)
                return false;
            into = value;
            ++i;
            return true;
        };
        bool ok = true;
        std::string error;
        if (argument == "--state-dir")
            ok = take(stateDir);
        else if (argument == "--port-file")
            ok = take(portFile);
        else if (argument == "--host")
            ok = take(host);
        else if (argument == "--http-port")
            ok = value && ReadPort(value, httpPort) && ++i;
        else if (argument == "--https-port")
            ok = value && ReadPort(value, httpsPort) && ++i;
        else if (argument == "--dashboard-dir")
            ok = take(options.dashboardDir);
        else if (argument == "--hotspots")
            ok = take(options.hotspotsFile);
        else if (argument == "--user")
            ok = take(options.user);
        else if (argument == "--password")
            ok = take(options.password);
        else if (argument == "--fault") {
            std::string fault;
            ok = take(fault);
            if (ok && !ApplyFault(options.behaviours, fault, error))
                return Usage(error);
        } else
            return Usage("unknown argument \"" + argument + "\"");
        if (!ok)
            return Usage("missing or bad value for " + argument);
    }
    if (stateDir.empty())
        return Usage("--state-dir is required");
    std::error_code fsError;
    std::filesystem::create_directories(stateDir, fsError);
    options.workDir = stateDir;

    // The test authority and the server certificate for loopback.
    auto ca = CTestCa::Create("Nuvella service simulator test CA");
    PemPair server;
    std::vector<std::string> names = {"localhost"};
    std::vector<std::string> addresses = {"127.0.0.1", "::1"};
    if (host != "127.0.0.1" && host != "localhost" && host != "::1")
        addresses.push_back(host);
    const std::string caFile = stateDir + "/ca.pem";
    const std::string certFile = stateDir + "/server.pem";
    const std::string keyFile = stateDir + "/server.key";
    if (!ca || !ca->IssueServerCertificate(names, addresses, server) ||
        !WritePemFile(caFile, ca->CertificatePem(), false) || !WritePemFile(certFile, server.certificate, false) ||
        !WritePemFile(keyFile, server.privateKey, true)) {
        std::cerr << "service-simulator: cannot make the test certificates in " << stateDir << "\n";
        return 1;
    }

    CSimulatedService service(options);
    if (!service.Prepare()) {
        std::cerr << "service-simulator: cannot prepare the content\n";
        return 1;
    }

    // Signals are taken by one thread below, not by the server threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    httplib::Server plain;
    httplib::SSLServer secure(certFile.c_str(), keyFile.c_str());
    if (!secure.is_valid()) {
        std::cerr << "service-simulator: the HTTPS server cannot use its certificate\n";
        return 1;
    }
    service.Mount(plain, true);
    service.Mount(secure, false);
    for (httplib::Server* s : {static_cast<httplib::Server*>(&plain), static_cast<httplib::Server*>(&secure)}) {
        s->set_keep_alive_max_count(20);
        s->set_read_timeout(5, 0);
    }
    if (httpPort == 0)
        httpPort = plain.bind_to_any_port(host);
    else if (!plain.bind_to_port(host, httpPort))
        httpPort = -1;
    if (httpsPort == 0)
        httpsPort = secure.bind_to_any_port(host);
    else if (!secure.bind_to_port(host, httpsPort))
        httpsPort = -1;
    if (httpPort <= 0 || httpsPort <= 0) {
        std::cerr << "service-simulator: cannot listen on " << host << "\n";
        return 1;
    }

    std::thread plainThread([&] { plain.listen_after_bind(); });
    std::thread secureThread([&] { secure.listen_after_bind(); });
    // Serving is announced only once both servers accept; a stop before
    // that would be lost.
    for (int i = 0; i < 5000 && !(plain.is_running() && secure.is_running()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string ports = "http=" + std::to_string(httpPort) + "\nhttps=" + std::to_string(httpsPort) + "\n";
    if (!portFile.empty() && !WriteTextFile(portFile, ports))
        std::cerr << "service-simulator: cannot write " << portFile << "\n";
    std::cout << ports << std::flush;

    // Wait for a stop signal or the control endpoint's quit.
    for (;;) {
        timespec tick{0, 100 * 1000 * 1000};
        const int signalNumber = sigtimedwait(&stopSignals, nullptr, &tick);
        if (signalNumber > 0 || service.QuitRequested())
            break;
    }
    service.Stop();
    plain.stop();
    secure.stop();
    plainThread.join();
    secureThread.join();
    return 0;
}
