// Answer documents of the single sign-on service, read from files on disk.
#include "session/sso_response.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "base/text.h"
#include "support/temp_folder.h"

namespace {

// Each test puts something at one path in its own temporary folder and hands that path to the
// parsers, so opening the file is tested together with reading it. Token and RedirectUrl flatten
// the two typed responses into Parsed, which lets one table state what both modes make of the same
// document. The later tests also call ParseErrorResponse directly, to see what it leaves in the
// caller's object. This size is the largest the table expects to be accepted; one byte more gives
// none.
constexpr size_t kMaxAnswerSize = 64 * 1024;

// A well-formed token answer of exactly the given size, padded inside a comment.
std::string TokenAnswerOfSize(size_t size)
{
    const std::string head = "<single-sign-on><token>big</token><!--";
    const std::string tail = "--></single-sign-on>";
    // The size must be at least 58, the 38 characters of the head plus the 20 of the tail. The
    // subtraction is unsigned, so a smaller size would wrap to a huge count and std::string would
    // throw. For 65536 the padding is 65478 characters.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

class SsoResponseTest : public ::testing::Test {
protected:
    std::u16string Answer(std::string_view content) const
    {
        // The path stays the same for the whole test, so a loop over documents relies on Write
        // replacing the previous content.
        folder_.Write("data/sso.tmp", content);
        return Path();
    }
    std::u16string Path() const { return folder_.Wide() + u"/data/sso.tmp"; }
    // The same file as Path(), in the form std::filesystem takes, for tests that put something
    // other than a regular file there.
    std::filesystem::path FilePath() const { return folder_.Path() / "data" / "sso.tmp"; }

    TempFolder folder_;
};

// What a parse gave: none, or the value with code and message.
struct Parsed {
    std::u16string value;
    std::u16string code;
    std::u16string message;
    // Needed to compare optionals in EXPECT_EQ. An empty optional equals only another empty one,
    // so "no response" stays distinct from a response whose three texts are empty.
    bool operator==(const Parsed&) const = default;
};

// Code and message are expected empty, so a success that also carries error text fails the
// comparison.
Parsed Success(std::u16string value)
{
    return {std::move(value), {}, {}};
}

// Only a null response becomes none. An error answer is a response too: it comes back with an
// empty value and its code and message filled.
std::optional<Parsed> Token(const std::u16string& path)
{
    const auto response = ParsePredefinedModeResponse(path);
    if (!response)
        return std::nullopt;
    return Parsed{response->GetToken(), response->GetCode(), response->GetMessage()};
}

// The table calls this after Token on the same file, so a parse that removed or changed the file
// would show up here.
std::optional<Parsed> RedirectUrl(const std::u16string& path)
{
    const auto response = ParseAdHocModeResponse(path);
    if (!response)
        return std::nullopt;
    return Parsed{response->GetRedirectUrl(), response->GetCode(), response->GetMessage()};
}

TEST_F(SsoResponseTest, DocumentsGiveTheValueTheErrorOrNone)
{
    const std::optional<Parsed> none;
    const Parsed locked{u"", u"12", u"Account locked"};
    struct Case {
        const char* name;
        std::string document;
        std::optional<Parsed> token;
        std::optional<Parsed> redirectUrl;
    } cases[] = {
        {"token", "<single-sign-on><token>abc</token></single-sign-on>", Success(u"abc"), none},
        {"token at any depth", "<single-sign-on><status><token>abc</token></status></single-sign-on>", Success(u"abc"),
         none},
        {"first token in document order",
         "<single-sign-on><a><token>first</token></a><token>second</token></single-sign-on>", Success(u"first"), none},
        {"redirect-url",
         "<single-sign-on><redirect-url>https://portal.example/welcome?a=1&amp;b=2</redirect-url>"
         "</single-sign-on>",
         none, Success(u"https://portal.example/welcome?a=1&b=2")},
        {"both values",
         "<?xml version='1.0' encoding='UTF-8'?>\n<single-sign-on><token>t</token>"
         "<redirect-url>https://r.example/</redirect-url></single-sign-on>",
         Success(u"t"), Success(u"https://r.example/")},
        {"empty token", "<single-sign-on><token/></single-sign-on>", none, none},
        {"token only markup", "<single-sign-on><token><b>abc</b></token></single-sign-on>", none, none},
        {"CDATA-only token", "<single-sign-on><token><![CDATA[abc]]></token></single-sign-on>", none, none},
        {"element names are case-sensitive", "<single-sign-on><Token>abc</Token></single-sign-on>", none, none},
        {"root name is case-sensitive", "<Single-Sign-On><token>abc</token></Single-Sign-On>", none, none},
        {"error", "<error><code>12</code><message>Account locked</message></error>", locked, locked},
        {"error at any depth", "<error><detail><code>12</code></detail><message>Account locked</message></error>",
         locked, locked},
        {"error with code only", "<error><code>12</code></error>", none, none},
        {"error with message only", "<error><message>Account locked</message></error>", none, none},
        {"root token", "<token>abc</token>", none, none},
        {"other root", "<answer><token>abc</token></answer>", none, none},
        {"not XML", "token=abc\n", none, none},
        {"not well-formed", "<single-sign-on><token>abc</token>", none, none},
        {"empty file", "", none, none},
        {"internal entity",
         "<!DOCTYPE single-sign-on [<!ENTITY t \"abc\">]><single-sign-on><token>&t;</token></single-sign-on>", none,
         none},
        {"external entity",
         "<!DOCTYPE error [<!ENTITY c SYSTEM \"file:///etc/hostname\">]>"
         "<error><code>&c;</code><message>m</message></error>",
         none, none},
        {"largest answer", TokenAnswerOfSize(kMaxAnswerSize), Success(u"big"), none},
        {"oversized answer", TokenAnswerOfSize(kMaxAnswerSize + 1), none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = Answer(c.document);
        EXPECT_EQ(Token(path), c.token);
        EXPECT_EQ(RedirectUrl(path), c.redirectUrl);
    }
}

// Code and message are both present, so the root element alone decides here. The result must be
// null, not a response with HasError set.
TEST_F(SsoResponseTest, SuccessAnswerWithoutItsValueIsNotReadAsAnError)
{
    // The file is tried as an error answer only when it is no success answer.
    const std::u16string path =
        Answer("<single-sign-on><code>12</code><message>Account locked</message></single-sign-on>");
    EXPECT_EQ(ParsePredefinedModeResponse(path), nullptr);
    EXPECT_EQ(ParseAdHocModeResponse(path), nullptr);
}

TEST_F(SsoResponseTest, ErrorAnswerKeepsWhatItFound)
{
    CSSOResponse response;
    // The code is stored even though the parse fails for want of a message, so callers must go by
    // the return value and not by what the object holds.
    EXPECT_FALSE(ParseErrorResponse(Answer("<error><code>12</code></error>"), response));
    EXPECT_EQ(response.GetCode(), u"12");
    EXPECT_TRUE(response.GetMessage().empty());

    // A fresh object, so the code left by the failed parse cannot help this one. Message before
    // code shows that their order does not matter.
    CSSOResponse complete;
    EXPECT_TRUE(ParseErrorResponse(Answer("<error><message>Try later</message><code>503</code></error>"), complete));
    EXPECT_TRUE(complete.HasError());
    EXPECT_EQ(complete.GetCode(), u"503");
    EXPECT_EQ(complete.GetMessage(), u"Try later");

    CSSOResponse untouched;
    // With another root nothing is stored, although a code element is there.
    EXPECT_FALSE(ParseErrorResponse(Answer("<single-sign-on><code>1</code></single-sign-on>"), untouched));
    EXPECT_FALSE(untouched.HasError());
}

TEST_F(SsoResponseTest, NothingToReadGivesNone)
{
    CSSOResponse response;
    EXPECT_EQ(ParsePredefinedModeResponse(Path()), nullptr);
    EXPECT_FALSE(ParseErrorResponse(Path(), response));
    // Makes a folder named sso.tmp itself. On POSIX systems a folder can be opened for reading and
    // fails only at the read, so a successful open proves nothing.
    std::filesystem::create_directories(FilePath());
    EXPECT_EQ(ParsePredefinedModeResponse(Path()), nullptr);
    EXPECT_EQ(ParseAdHocModeResponse(Path()), nullptr);
    EXPECT_FALSE(ParseErrorResponse(Path(), response));
}

TEST_F(SsoResponseTest, NamedPipeAtThePathGivesNoneWithoutWaiting)
{
    std::filesystem::create_directories(FilePath().parent_path());
    // The parent folder must exist first. Mode 0600 lets the test's own user open the pipe, so the
    // refusal does not come from permissions.
    ASSERT_EQ(::mkfifo(FilePath().c_str(), 0600), 0);
    // No writer ever opens the pipe: a blocking read would hang the test.
    CSSOResponse response;
    EXPECT_EQ(ParsePredefinedModeResponse(Path()), nullptr);
    EXPECT_EQ(ParseAdHocModeResponse(Path()), nullptr);
    EXPECT_FALSE(ParseErrorResponse(Path(), response));
}

TEST_F(SsoResponseTest, LinkAtThePathIsNotFollowed)
{
    // Both targets are complete answers that would parse if the link were followed, so a refusal
    // can only come from the link.
    const auto elsewhere = folder_.Write("elsewhere.xml", "<single-sign-on><token>planted</token></single-sign-on>");
    const auto error = folder_.Write("error.xml", "<error><code>1</code><message>planted</message></error>");
    std::filesystem::create_directories(FilePath().parent_path());
    std::filesystem::create_symlink(elsewhere, FilePath());
    EXPECT_EQ(ParsePredefinedModeResponse(Path()), nullptr);

    // Removes the link and not its target; create_symlink fails when the name is already taken.
    std::filesystem::remove(FilePath());
    std::filesystem::create_symlink(error, FilePath());
    CSSOResponse response;
    EXPECT_FALSE(ParseErrorResponse(Path(), response));
    EXPECT_EQ(ParseAdHocModeResponse(Path()), nullptr);
}

}  // namespace
