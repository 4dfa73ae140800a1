/*
 * Starts the simulator as a child process and learns its two ports from a file the child writes
 * into the state folder. Start polls that file until both ports are there, the child exits or the
 * deadline passes. The URLs are built from those ports, so they are of use only between a
 * successful Start and the next Stop. Set, Reset and Requests all go through Exchange, a small
 * blocking HTTP client that opens a new connection for each request.
 */
#include "support/service_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// A line such as "https=8443" does not match "http=", whose fifth character differs. A missing
// file, or one with only one port so far, gives false and the caller tries again.
bool ReadPorts(const std::filesystem::path& file, int& http, int& https)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("http=", 0) == 0)
            http = std::atoi(line.c_str() + 5);
        else if (line.rfind("https=", 0) == 0)
            https = std::atoi(line.c_str() + 6);
    }
    return http > 0 && https > 0;
}

}  // namespace

bool ServiceSimulator::Start(const std::string& program, const std::vector<std::string>& arguments)
{
    // Also sets the ports to 0; ReadPorts leaves a port it does not find as it was, so an old one
    // would count as read.
    Stop();
    const std::filesystem::path portFile = state_.Path() / "ports";
    // The state folder outlives a Stop, and the last run's file would be taken for the new one's.
    std::filesystem::remove(portFile);
    std::vector<std::string> all = {program, "--state-dir", state_.Path().string(), "--port-file", portFile.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    if (!process_.Start(all))
        return false;

    // A large list to serve takes a while to prepare, longer under the
    // sanitizers; the wait ends as soon as the ports are written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadPorts(portFile, httpPort_, httpsPort_))
            return true;
        if (!process_.IsRunning())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Stop();
    return false;
}

void ServiceSimulator::Stop()
{
    process_.Stop();
    httpPort_ = httpsPort_ = 0;
}

std::string ServiceSimulator::HttpUrl(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(httpPort_) + std::string(path);
}

std::string ServiceSimulator::HttpsUrl(std::string_view path) const
{
    return "https://localhost:" + std::to_string(httpsPort_) + std::string(path);
}

std::string ServiceSimulator::CaFile() const
{
    return (state_.Path() / "ca.pem").string();
}

int ServiceSimulator::Exchange(std::string_view method, std::string_view target, std::string& body)
{
    body.clear();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The limit holds for each single send or receive, not for the whole exchange.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(httpPort_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = std::string(method) + " " + std::string(target) +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a connection closed by the peer into an error here instead of a
        // SIGPIPE that would end the test program.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buffer[4096];
            ssize_t count;
            // The request asks for the connection to be closed, so the end of the stream marks the
            // end of the answer.
            while ((count = recv(fd, buffer, sizeof buffer, 0)) > 0)
                response.append(buffer, size_t(count));
        }
    }
    close(fd);
    const size_t headerEnd = response.find("\r\n\r\n");
    // The prefix is nine characters long, so in "HTTP/1.1 200 OK" the number is read from offset 9
    // and gives 200.
    if (response.rfind("HTTP/1.1 ", 0) != 0 || headerEnd == std::string::npos)
        return 0;
    body = response.substr(headerEnd + 4);
    return std::atoi(response.c_str() + 9);
}

bool ServiceSimulator::Set(std::string_view endpoint, std::string_view settings)
{
    std::string body;
    // Nothing is escaped: "test" with "status=500" becomes "endpoint=test&status=500", so the
    // caller passes text already fit for a query.
    std::string target = "/control/set?endpoint=" + std::string(endpoint);
    if (!settings.empty())
        target += "&" + std::string(settings);
    return Exchange("POST", target, body) == 200;
}

bool ServiceSimulator::Reset()
{
    std::string body;
    return Exchange("POST", "/control/reset", body) == 200;
}

std::string ServiceSimulator::Requests()
{
    // Stays empty when the exchange fails, which looks the same as an empty log.
    std::string body;
    Exchange("GET", "/control/requests", body);
    return body;
}
