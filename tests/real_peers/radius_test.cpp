// The secure network as NetworkManager wrote it, authenticated by a real
// FreeRADIUS through wpa_supplicant's EAP code: the right password and a
// trusted server pass; a wrong password, a server certificate for another
// name or from another authority do not; an oakcell user's encoded name
// passes; and only anonymous@realm travels outside the tunnel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "credentials/encode_credential.h"
#include "platform/wlan/nvxwlan.h"
#include "radius_server.h"
#include "real_peers.h"
#include "support/provisioning_installation.h"

namespace {

constexpr char16_t kPassword[] = u"Pa55&word";

std::string UsersFile(const std::string& user, const std::string& password)
{
    return "\"" + user + "\" Cleartext-Password := \"" + password + "\"\n";
}

// What the outer, unprotected requests named as their user.
std::vector<std::string> OuterUserNames(const std::string& log)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while ((at = log.find("Received Access-Request", at)) != std::string::npos) {
        const std::size_t name = log.find("User-Name = \"", at);
        if (name == std::string::npos)
            break;
        const std::size_t start = name + 13;
        names.push_back(log.substr(start, log.find('"', start) - start));
        at = start;
    }
    return names;
}

class RealRadius : public testing::Test {
protected:
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }

    void SetUp() override
    {
        if (OwnerUser().empty())
            GTEST_SKIP() << "runs only inside in_namespaces.sh, beside its own NetworkManager";
        ASSERT_TRUE(certificates->made);
        DeleteAllConnections();
    }

    // The network block from the keyfile NetworkManager wrote for the user
    // name as sent, the server checked against the test's CA.
    std::string ProvisionedNetworkBlock(const std::u16string& userAsSent)
    {
        DeleteAllConnections();
        EXPECT_EQ(WriteSecureNetwork(setup.installation.Path(), "wlan0", userAsSent, kPassword, OwnerUser()),
                  NVXWLAN_ERROR_SUCCESS);
        const std::vector<std::filesystem::path> own = OwnConnectionFiles();
        EXPECT_EQ(own.size(), 1u);
        return own.empty() ? "" : NetworkBlockFromKeyfile(ReadKeyfile(own.front()).value_or(Keyfile()));
    }

    std::u16string EncodedOakcellUser() const
    {
        std::u16string encoded;
        EXPECT_TRUE(EncodeCredential(encoded, kOakcellUser, kPassword));
        return encoded;
    }

    static std::unique_ptr<TestCertificates> certificates;
    const ProvisioningInstallation setup{"oakcell",
                                         "wlanCaCertificate=" + certificates->trustedCa.certificate.string() + "\n"};
    RadiusServer radius;
};

std::unique_ptr<TestCertificates> RealRadius::certificates;

}  // namespace

TEST_F(RealRadius, OnlyTheRightPasswordToTheTrustedServerOfThatNameIsAccepted)
{
    struct Case {
        std::string what;
        const TestCertificate* server;
        std::string passwordOnTheServer;
        bool accepted;
        // What eapol_test or FreeRADIUS says of the refusal.
        std::string reason;
    };
    const Case cases[] = {
        {"right password, trusted server", &certificates->server, ToUtf8(kPassword), true, ""},
        {"wrong password", &certificates->server, "another password", false, "MS-CHAP2-Response is incorrect"},
        {"a certificate for another name", &certificates->otherName, ToUtf8(kPassword), false, "err='Domain mismatch'"},
        {"a certificate from an untrusted authority", &certificates->untrustedServer, ToUtf8(kPassword), false,
         "err='unable to get local issuer certificate'"},
    };
    const std::string user = "alice@nuvella.net";
    const std::string block = ProvisionedNetworkBlock(FromUtf8(user));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(radius.Start(*c.server, UsersFile(user, c.passwordOnTheServer)));
        const ToolRun run = radius.Authenticate(block);
        EXPECT_EQ(run.exitCode == 0, c.accepted) << run.output;
        EXPECT_EQ(run.output.find("SUCCESS") != std::string::npos, c.accepted);
        if (!c.accepted) {
            EXPECT_NE((run.output + radius.Log()).find(c.reason), std::string::npos) << run.output;
        }
    }
}

TEST_F(RealRadius, AnOakcellUserIsAcceptedWithOnlyAnonymousAtTheRealmOutsideTheTunnel)
{
    const std::u16string encoded = EncodedOakcellUser();
    ASSERT_TRUE(radius.Start(certificates->server, UsersFile(ToUtf8(encoded), ToUtf8(kPassword))));
    const ToolRun run = radius.Authenticate(ProvisionedNetworkBlock(encoded));
    EXPECT_EQ(run.exitCode, 0) << run.output;

    const std::string log = radius.Log();
    const std::vector<std::string> outer = OuterUserNames(log);
    ASSERT_FALSE(outer.empty());
    for (const std::string& name : outer)
        EXPECT_EQ(name, "anonymous@OakCell.Example");
    // The encoded name arrived, inside the tunnel only.
    EXPECT_NE(log.find("eap_peap: Setting User-Name to " + ToUtf8(encoded)), std::string::npos);
    EXPECT_EQ(log.find("User privacy is compromised"), std::string::npos);
}

TEST_F(RealRadius, WithoutTheOuterIdentityTheServerSeesTheNameInTheClear)
{
    // What the check above guards against: the same network with the outer
    // identity taken out sends the encoded name, password inside, in the clear.
    const std::u16string encoded = EncodedOakcellUser();
    ASSERT_TRUE(radius.Start(certificates->server, UsersFile(ToUtf8(encoded), ToUtf8(kPassword))));
    std::string block = ProvisionedNetworkBlock(encoded);
    const std::size_t outer = block.find("\tanonymous_identity=");
    ASSERT_NE(outer, std::string::npos);
    block.erase(outer, block.find('\n', outer) + 1 - outer);
    const ToolRun run = radius.Authenticate(block);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = radius.Log();
    EXPECT_EQ(OuterUserNames(log).front(), ToUtf8(encoded));
    EXPECT_NE(log.find("User privacy is compromised"), std::string::npos);
}
