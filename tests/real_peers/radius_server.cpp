/*
 * Provides a real RADIUS server and the certificates for it, so that the settings of a keyfile can
 * be tried in an actual PEAP login. TestCertificates creates the authorities and server
 * certificates with openssl; RadiusServer::Start writes a FreeRADIUS configuration around one of
 * them and runs the server in a network namespace of its own. NetworkBlockFromKeyfile turns a
 * keyfile into a wpa_supplicant network block, which Authenticate gives to eapol_test inside that
 * same namespace. Start must therefore have succeeded, and the server must still be running, when
 * Authenticate is called.
 */
#include "radius_server.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/text.h"

namespace fs = std::filesystem;

namespace {

// Shared by the server's client section and the eapol_test command line; the two must agree or the
// server discards the requests.
constexpr char kSecret[] = "nvx-test-secret";

// Failure is printed with openssl's own output, because the callers here do not look at the
// result.
bool Openssl(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ToolRun run = RunProgram(argv);
    if (run.exitCode != 0)
        std::fprintf(stderr, "openssl failed: %s\n", run.output.c_str());
    return run.exitCode == 0;
}

std::string Hex(const std::string& bytes)
{
    std::string hex;
    // The loop variable is unsigned so that bytes from 0x80 up are not sign-extended: as a
    // negative char, 0xfc would be formatted as "fffffffc" and cut to "ff".
    for (const unsigned char c : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// "peap;" to "PEAP", "rsn;" to "RSN": lists as wpa_supplicant writes them.
std::string SupplicantList(std::string value)
{
    // A list such as "ccmp;tkip;" becomes "CCMP TKIP": separators turn into spaces, then the one
    // left at the end is dropped.
    ReplaceAll(value, ";", " ");
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    for (char& c : value)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return value;
}

std::string Value(const Keyfile& keyfile, const std::string& group, const std::string& key)
{
    // A missing group and a missing key both give "", which the network block treats as "leave
    // this setting out".
    const auto found = keyfile.find(group);
    if (found == keyfile.end())
        return "";
    const auto value = found->second.find(key);
    return value == found->second.end() ? "" : value->second;
}

std::string Configuration(const fs::path& folder, const TestCertificate& server)
{
    const std::string d = folder.string();
    // The outer server handles only EAP and passes what is inside the PEAP tunnel to
    // "inner-tunnel", so that name must stay equal to the second server block's. Both consult the
    // same users file. The log goes to stdout, where Start's search for the ready message finds
    // it, and a reject delay of 0 makes refused logins answer at once.
    return "prefix = /usr\n"
           "exec_prefix = /usr\n"
           "sysconfdir = /etc\n"
           "localstatedir = /var\n"
           "sbindir = /usr/sbin\n"
           "libdir = /usr/lib/freeradius\n"
           "logdir = " +
           d +
           "\n"
           "raddbdir = " +
           d +
           "\n"
           "confdir = " +
           d +
           "\n"
           "run_dir = " +
           d +
           "\n"
           "db_dir = " +
           d +
           "\n"
           "pidfile = " +
           d +
           "/radiusd.pid\n"
           "name = freeradius\n"
           "max_request_time = 30\n"
           "cleanup_delay = 5\n"
           "max_requests = 1024\n"
           "hostname_lookups = no\n"
           "log {\n destination = stdout\n auth = yes\n}\n"
           "security {\n allow_core_dumps = no\n max_attributes = 200\n reject_delay = 0\n status_server = no\n}\n"
           "client localhost {\n ipaddr = 127.0.0.1\n secret = " +
           kSecret +
           "\n}\n"
           "modules {\n"
           " files {\n  filename = " +
           d +
           "/users\n }\n"
           " mschap {\n }\n"
           " eap {\n"
           "  default_eap_type = peap\n"
           "  timer_expire = 60\n"
           "  max_sessions = 64\n"
           "  tls-config tls-common {\n"
           "   private_key_file = " +
           server.key.string() +
           "\n"
           "   certificate_file = " +
           server.certificate.string() +
           "\n"
           "   cipher_list = \"DEFAULT\"\n"
           "   tls_min_version = \"1.2\"\n"
           "   tls_max_version = \"1.2\"\n"
           "  }\n"
           "  peap {\n   tls = tls-common\n   default_eap_type = mschapv2\n   virtual_server = inner-tunnel\n  }\n"
           "  mschapv2 {\n  }\n"
           " }\n"
           "}\n"
           "server default {\n"
           " listen {\n  type = auth\n  ipaddr = 127.0.0.1\n  port = 1812\n }\n"
           " authorize {\n  eap {\n   ok = return\n  }\n  files\n }\n"
           " authenticate {\n  eap\n }\n"
           "}\n"
           "server inner-tunnel {\n"
           " authorize {\n  mschap\n  eap {\n   ok = return\n  }\n  files\n }\n"
           " authenticate {\n  Auth-Type MS-CHAP {\n   mschap\n  }\n  eap\n }\n"
           "}\n";
}

}  // namespace

TestCertificates::TestCertificates()
{
    // The authorities come first because MakeServer signs with their keys. Each of the two bad
    // server certificates differs from the good one in a single respect: "other-name" has the
    // wrong host but the trusted issuer, "untrusted-server" the right host but the wrong issuer. A
    // refused login thus points to one particular check.
    trustedCa = MakeCa("Nuvella Test CA");
    untrustedCa = MakeCa("Someone Else's CA");
    server = MakeServer("server", "radius.nuvella.example", trustedCa);
    otherName = MakeServer("other-name", "radius.elsewhere.example", trustedCa);
    untrustedServer = MakeServer("untrusted-server", "radius.nuvella.example", untrustedCa);
    // Decided by the files themselves, as the results of the openssl runs are not passed on.
    made =
        fs::exists(server.certificate) && fs::exists(otherName.certificate) && fs::exists(untrustedServer.certificate);
}

TestCertificate TestCertificates::MakeCa(const std::string& name)
{
    // The file name uses the length of the CA's name, which avoids its spaces and apostrophe: the
    // two names here give "ca-15" and "ca-17". Authorities in one folder need names of different
    // lengths, or the later one overwrites the earlier.
    const fs::path base = folder_.Path() / ("ca-" + std::to_string(name.size()));
    TestCertificate ca{base.string() + ".pem", base.string() + ".key"};
    // "-nodes" leaves the key unencrypted, so that no run stops to ask for a passphrase. The
    // critical CA:TRUE is what allows this certificate to issue others.
    Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
             "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign", "-keyout", ca.key.string(), "-out", ca.certificate.string()});
    return ca;
}

TestCertificate TestCertificates::MakeServer(const std::string& name, const std::string& hostName,
                                             const TestCertificate& ca)
{
    const fs::path base = folder_.Path() / name;
    // This local hides the member of the same name that the constructor sets.
    TestCertificate made{base.string() + ".pem", base.string() + ".key"};
    const fs::path request = base.string() + ".csr";
    // The extensions are given at signing time, because "x509 -req" does not by itself take them
    // over from the request. The host name has to be in subjectAltName, where clients look for it
    // first.
    const fs::path extensions =
        folder_.Write(name + ".ext", "subjectAltName=DNS:" + hostName + "\nextendedKeyUsage=serverAuth\n");
    Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=" + hostName,
             "-keyout", made.key.string(), "-out", request.string()});
    Openssl({"x509", "-req", "-in", request.string(), "-CA", ca.certificate.string(), "-CAkey", ca.key.string(),
             "-CAcreateserial", "-days", "2", "-extfile", extensions.string(), "-out", made.certificate.string()});
    return made;
}

bool RadiusServer::Start(const TestCertificate& server, const std::string& users)
{
    // The previous server has to end before its configuration and log are replaced, so one object
    // can be started repeatedly with different certificates or users.
    server_.Stop();
    folder_.Write("radiusd.conf", Configuration(folder_.Path(), server));
    folder_.Write("dictionary", "");
    folder_.Write("users", users);
    const fs::path log = folder_.Path() / "radius.log";
    // An old log would still contain the ready message and make the wait below succeed before the
    // new server is up.
    fs::remove(log);
    // A network of its own, with only loopback; FreeRADIUS itself runs in
    // the foreground and logs everything (-X).
    if (!server_.Start({"/usr/bin/unshare", "--net", "--", "/bin/sh", "-c",
                        "ip link set lo up && exec /usr/sbin/freeradius -X -d \"$0\"", folder_.Path().string()},
                       log.string()))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Also ends when the process exits, so a rejected configuration fails at once and does not use
    // up the ten seconds.
    while (std::chrono::steady_clock::now() < deadline && server_.IsRunning()) {
        if (Log().find("Ready to process requests") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "FreeRADIUS did not get ready:\n%s\n", Log().c_str());
    return false;
}

std::string RadiusServer::Log() const
{
    const fs::path log = folder_.Path() / "radius.log";
    // The log may not exist yet while Start is polling; that counts as empty.
    return fs::exists(log) ? ReadWholeFile(log) : "";
}

ToolRun RadiusServer::Authenticate(const std::string& networkBlock) const
{
    const fs::path configuration = folder_.Write("eapol_test.conf", networkBlock);
    return RunProgram({"nsenter", "--net=/proc/" + std::to_string(server_.Pid()) + "/ns/net", "eapol_test", "-c",
                       configuration.string(), "-a", "127.0.0.1", "-p", "1812", "-s", kSecret, "-t", "10"});
}

std::string NetworkBlockFromKeyfile(const Keyfile& keyfile)
{
    std::string block = "network={\n";
    // Settings with an empty value are omitted, so wpa_supplicant uses its default; an empty
    // assignment would be a different thing.
    auto line = [&](const std::string& key, const std::string& value) {
        if (!value.empty())
            block += "\t" + key + "=" + value + "\n";
    };
    // Unquoted hex is wpa_supplicant's other notation for strings: "Davidudi" becomes
    // 4461766964756469. Quotes, backslashes and non-ASCII bytes in names and passwords thus need
    // no escaping.
    line("ssid", Hex(Value(keyfile, "wifi", "ssid")));
    line("key_mgmt", Value(keyfile, "wifi-security", "key-mgmt") == "wpa-eap" ? "WPA-EAP" : "NONE");
    line("proto", SupplicantList(Value(keyfile, "wifi-security", "proto")));
    line("pairwise", SupplicantList(Value(keyfile, "wifi-security", "pairwise")));
    line("group", SupplicantList(Value(keyfile, "wifi-security", "group")));
    line("eap", SupplicantList(Value(keyfile, "802-1x", "eap")));
    line("identity", Hex(Value(keyfile, "802-1x", "identity")));
    line("anonymous_identity", Hex(Value(keyfile, "802-1x", "anonymous-identity")));
    line("password", Hex(Value(keyfile, "802-1x", "password")));
    const std::string caCert = Value(keyfile, "802-1x", "ca-cert");
    // Emptiness is tested before the quotes are added, since a pair of quotes around nothing would
    // no longer count as empty and the line would be written.
    line("ca_cert", caCert.empty() ? "" : "\"" + caCert + "\"");
    const std::string domainMatch = Value(keyfile, "802-1x", "domain-match");
    line("domain_match", domainMatch.empty() ? "" : "\"" + domainMatch + "\"");
    const std::string domainSuffix = Value(keyfile, "802-1x", "domain-suffix-match");
    line("domain_suffix_match", domainSuffix.empty() ? "" : "\"" + domainSuffix + "\"");
    const std::string phase2 = Value(keyfile, "802-1x", "phase2-auth");
    // "mschapv2" becomes "auth=MSCHAPV2" inside quotes, the form in which wpa_supplicant takes the
    // inner method.
    line("phase2", phase2.empty() ? "" : "\"auth=" + SupplicantList(phase2) + "\"");
    return block + "}\n";
}
