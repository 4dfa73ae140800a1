#include "session/answer_file.h"

#include <unistd.h>

#include "app/private_file.h"
#include "app/text.h"

std::u16string CreateAnswerFile()
{
    return CreatePrivateDataFile(kAnswerFileKind);
}

void RemoveAnswerFile(std::u16string& path)
{
    if (path.empty())
        return;
    unlink(ToUtf8(path).c_str());
    path.clear();
}
