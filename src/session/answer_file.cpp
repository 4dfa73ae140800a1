/*
 * Creates private answer files and deletes them, clearing the caller's path so a repeat does
 * nothing.
 */
#include "session/answer_file.h"

#include <unistd.h>

#include "base/text.h"
#include "platform/private_file.h"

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
