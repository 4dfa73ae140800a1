#include "session/answer_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "base/paths.h"
#include "base/text.h"

std::u16string CreateAnswerFile()
{
    const std::string pattern = ToUtf8(GetExeFolder() + u"/data/sso-XXXXXX.tmp");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps creates the file exclusively with mode 0600.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    close(fd);
    return FromUtf8(name.data());
}

void RemoveAnswerFile(std::u16string& path)
{
    if (path.empty())
        return;
    unlink(ToUtf8(path).c_str());
    path.clear();
}
