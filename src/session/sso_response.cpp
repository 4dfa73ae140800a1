#include "session/sso_response.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "base/paths.h"
#include "base/text.h"
#include "config/xml_dom.h"

namespace {

// Answers are a few hundred bytes. Anything larger than this is not one and
// is refused without being read, so a huge file cannot tie up memory.

constexpr std::u16string_view kSuccessRoot = u"single-sign-on";
constexpr std::u16string_view kErrorRoot = u"error";

// Loads the answer through a descriptor opened here: a link at the path is
// not followed, a named pipe cannot block, and only a regular file within
// the cap goes to the parser. The parser reads the file by its name, so it
// is given this descriptor's name and reads the very file checked here even
// when the path is replaced meanwhile.
bool LoadAnswer(const std::u16string& path, std::u16string_view rootName, XmlDocument& document, XmlElement& root)
{
    const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool loaded =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxLoginAnswerBytes &&
        CMSXmlDomWP::LoadDocument(u"/proc/self/fd/" + FromUtf8(std::to_string(fd)), rootName, document, root);
    ::close(fd);
    return loaded;
}

// Both success answers: the field named by valueElement, or the error
// answer in the same file.
template <typename Response>
std::unique_ptr<Response> ParseSuccessResponse(const std::u16string& path, std::u16string_view valueElement,
                                               std::u16string Response::*field)
{
    if (!FileExists(path))
        return nullptr;
    auto response = std::make_unique<Response>();
    XmlDocument document;
    XmlElement root;
    if (LoadAnswer(path, kSuccessRoot, document, root)) {
        if (!CMSXmlDomWP::GetChildText(root, valueElement, (*response).*field))
            return nullptr;
        return response;
    }
    if (!ParseErrorResponse(path, *response))
        return nullptr;
    return response;
}

}  // namespace

std::unique_ptr<CSSOPredefinedModeResponse> ParsePredefinedModeResponse(const std::u16string& path)
{
    return ParseSuccessResponse(path, u"token", &CSSOPredefinedModeResponse::token);
}

std::unique_ptr<CSSOAdHocModeResponse> ParseAdHocModeResponse(const std::u16string& path)
{
    return ParseSuccessResponse(path, u"redirect-url", &CSSOAdHocModeResponse::redirectUrl);
}

bool ParseErrorResponse(const std::u16string& path, CSSOResponse& response)
{
    XmlDocument document;
    XmlElement root;
    if (!LoadAnswer(path, kErrorRoot, document, root))
        return false;
    const bool hasCode = CMSXmlDomWP::GetChildText(root, u"code", response.code);
    const bool hasMessage = CMSXmlDomWP::GetChildText(root, u"message", response.message);
    return hasCode && hasMessage;
}
