#include "base/settings.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "support/temp_folder.h"

TEST(Settings, ReadsNamedValuesBesideTheProgram)
{
    TempFolder install;
    install.Write("settings.ini",
                  "# installation settings\n[service]\nusageReportServer = 127.0.0.1:8443\r\n"
                  "key1=00ff\n; iv=skipped\nempty=\n");
    SetExePathForTesting(install.Wide() + u"/nuvella-connect");
    EXPECT_EQ(ReadSetting("usageReportServer"), "127.0.0.1:8443");
    EXPECT_EQ(ReadSetting("key1"), "00ff");
    EXPECT_EQ(ReadSetting("empty"), "");
    EXPECT_EQ(ReadSetting("iv"), std::nullopt);
    SetExePathForTesting(install.Wide() + u"/missing/nuvella-connect");
    EXPECT_EQ(ReadSetting("key1"), std::nullopt);
    SetExePathForTesting({});
}
