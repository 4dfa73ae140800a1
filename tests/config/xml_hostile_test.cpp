// Documents from outside must never make the parser read another file, go to
// the network or expand entities; those that try fail plainly.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/text.h"
#include "config/xml_dom.h"
#include "support/temp_folder.h"

namespace {

// Watches one file for any open or read.
class FileWatch {
public:
    // The watch counts from here on, so the file must exist already and its own writing must be
    // over. An open without a read is reported too. The descriptor does not block, which lets
    // Touched ask without waiting.
    explicit FileWatch(const std::filesystem::path& file)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FileWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Valid() const { return fd_ >= 0; }
    bool Touched() const
    {
        char buffer[4096];
        // Reading takes the waiting events out of the queue, so a later call reports newer ones.
        // With nothing queued the read fails at once and the answer is false.
        return ::read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_ = -1;
};

// A listening socket on the loopback address that nobody should reach.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        // The port stays 0, which has the system pick a free one; getsockname then writes the
        // chosen port back into this structure.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The steps depend on each other in this order. If one fails, the port remains 0, and the
        // test checks for that before it uses the address.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int Port() const { return port_; }
    bool Contacted() const
    {
        // Takes one waiting connection, including one made before this call, as the system queues
        // it. The socket does not block, so with no visitor this returns a negative value at once.
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class XmlHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        secret_ = folder_.Write("secret.txt", "top secret");
        // Leads on to the secret: a parser that loads this file learns an entity whose content is
        // secret.txt.
        folder_.Write("secret.dtd", "<!ENTITY leak SYSTEM 'secret.txt'>");
    }
    std::string SecretUrl() const { return "file://" + secret_.string(); }

    bool Load(const std::string& markup, const char* name = "hostile.xml")
    {
        folder_.Write(name, markup);
        XmlDocument document;
        XmlElement root;
        const bool loaded = CMSXmlDomWP::LoadDocument(folder_.Wide() + u"/" + FromUtf8(name), u"r", document, root);
        // The text is what outlives the call, as document and root are local. With no text in "v"
        // the value from before stays, so a test that loads repeatedly has to clear it or allow
        // for it.
        if (loaded)
            CMSXmlDomWP::GetChildText(root, u"v", text_);
        return loaded;
    }

    TempFolder folder_;
    std::filesystem::path secret_;
    std::u16string text_;
};

TEST_F(XmlHostileTest, EntityDeclarationsAndReferencesFailWithoutReadingFiles)
{
    // Made after SetUp has written the secret, so that write is not counted.
    FileWatch watch(secret_);
    ASSERT_TRUE(watch.Valid());
    const std::string url = SecretUrl();
    // The rows cover internal, external, parameter and unparsed entities, with the target given as
    // a URL, a relative name or a full path. The second row declares an entity and does not use
    // it, yet must fail: the declaration is enough for refusal, whatever the content refers to.
    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY e 'expanded'>]><r><v>&e;</v></r>",
        "<!DOCTYPE r [<!ENTITY e 'unused'>]><r><v>x</v></r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM '" + url + "'>]><r><v>&e;</v></r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM 'secret.txt'>]><r><v>&e;</v></r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM '" + secret_.string() + "'>]><r><v>&e;</v></r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + url + "'> %p;]><r><v>x</v></r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + folder_.Path().string() + "/secret.dtd'> %p;]><r><v>&leak;</v></r>",
        "<!DOCTYPE r [<!NOTATION n SYSTEM 'x'><!ENTITY u SYSTEM '" + url + "' NDATA n>]><r><v>x</v></r>",
    };
    for (const std::string& markup : cases) {
        SCOPED_TRACE(markup);
        text_.clear();
        EXPECT_FALSE(Load(markup));
        EXPECT_TRUE(text_.empty());
    }
    EXPECT_FALSE(watch.Touched());
    // Has to come after the check above, since this read sets off the watch itself.
    ReadWholeFile(secret_);
    EXPECT_TRUE(watch.Touched());  // the watch itself sees a read
}

TEST_F(XmlHostileTest, BillionLaughsFailsAtOnce)
{
    std::string dtd = "<!DOCTYPE r [<!ENTITY l0 'ha'>";
    // Each level refers ten times to the one below. From "ha", level 1 would give 20 characters,
    // level 2 would give 200 and level 30 would give 2 times 10 to the power of 30.
    for (int i = 1; i <= 30; ++i) {
        dtd += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k)
            dtd += "&l" + std::to_string(i - 1) + ";";
        dtd += "'>";
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Load(dtd + "]><r><v>&l30;</v></r>"));
    // Quadratic blow-up: one entity used many times, never expanded.
    std::string quadratic = "<!DOCTYPE r [<!ENTITY a '" + std::string(50000, 'a') + "'>]><r><v>";
    // About 200,000 bytes of markup would expand to 50,000 times 50,000, or 2.5 billion
    // characters, with no nesting for a depth limit to notice.
    for (int i = 0; i < 50000; ++i)
        quadratic += "&a;";
    EXPECT_FALSE(Load(quadratic + "</v></r>"));
    // One limit covers both documents, including the time to build the second. The steady clock is
    // not moved by changes of the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(XmlHostileTest, ExternalSubsetIsNeverLoaded)
{
    // Two watches tell two slips apart: reading the DTD, and following the entity it declares.
    FileWatch watchDtd(folder_.Path() / "secret.dtd");
    FileWatch watchSecret(secret_);
    // The document itself declares nothing: it loads, and its reference to
    // an entity it cannot know stays unexpanded.
    const std::string dtd = (folder_.Path() / "secret.dtd").string();
    EXPECT_TRUE(Load("<!DOCTYPE r SYSTEM '" + dtd + "'><r><v>plain</v></r>"));
    EXPECT_EQ(text_, u"plain");
    // Whether this loads is left open; what counts is that the secret does not arrive and the
    // files stay unread.
    Load("<!DOCTYPE r SYSTEM '" + dtd + "'><r><v>&leak;</v></r>");
    EXPECT_NE(text_, u"top secret");
    EXPECT_FALSE(watchDtd.Touched());
    EXPECT_FALSE(watchSecret.Touched());
}

TEST_F(XmlHostileTest, NoNetworkAccess)
{
    Listener listener;
    ASSERT_NE(listener.Port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/x";
    EXPECT_FALSE(Load("<!DOCTYPE r [<!ENTITY e SYSTEM '" + url + "'>]><r><v>&e;</v></r>"));
    // A bare external subset may load or fail, so the result is not checked; the listener is the
    // judge here.
    Load("<!DOCTYPE r SYSTEM '" + url + "'><r><v>x</v></r>");
    Load("<!DOCTYPE r PUBLIC '-//x//y' '" + url + "'><r><v>x</v></r>");
    // Asked before the probe below, which makes a connection of its own.
    EXPECT_FALSE(listener.Contacted());
    // The listener itself notices a connection.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(listener.Port()));
    // The system completes the connection from the listen queue without an accept, so one thread
    // can do both sides.
    ASSERT_EQ(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(listener.Contacted());
    ::close(probe);
}

TEST_F(XmlHostileTest, XIncludeIsNotProcessed)
{
    FileWatch watch(secret_);
    // The document loads, but "v" holds an element and no text, so text_ stays empty. A processed
    // include would have put the secret there.
    ASSERT_TRUE(Load("<r xmlns:xi='http://www.w3.org/2001/XInclude'><v><xi:include href='" + secret_.string() +
                     "' parse='text'/></v></r>"));
    EXPECT_TRUE(text_.empty());
    EXPECT_FALSE(watch.Touched());
}

TEST_F(XmlHostileTest, DtdWithoutEntitiesStillLoads)
{
    // The refusal is about entities, not about DTDs: element and attribute declarations are
    // accepted.
    EXPECT_TRUE(Load("<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA 'dflt'>]><r><v>ok</v></r>"));
    EXPECT_EQ(text_, u"ok");
    // Default attribute values of the DTD are not applied.
    folder_.Write("attr.xml", "<!DOCTYPE r [<!ATTLIST r a CDATA 'dflt'>]><r/>");
    // Uses its own handles because Load hands back the text of "v" and not the root.
    XmlDocument document;
    XmlElement root;
    ASSERT_TRUE(CMSXmlDomWP::LoadDocument(folder_.Wide() + u"/attr.xml", u"r", document, root));
    EXPECT_EQ(root.GetAttribute(u"a"), std::nullopt);
}

}  // namespace
