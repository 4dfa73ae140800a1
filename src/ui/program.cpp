#include "ui/program.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include "app/installation_rights.h"
#include "app/message_box.h"
#include "app/paths.h"
#include "app/string_table.h"
#include "app/text.h"
#include "credentials/credential_store.h"
#include "ui/main_window.h"

CQtStartArguments::CQtStartArguments()
{
    values_.push_back("nuvella-connect");
    // The engine would take switches and a developer-tools port from these.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    // The program runs as root: compiled shaders are not cached below its home.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        values_.push_back("--no-sandbox");
    }
    for (std::string& value : values_)
        pointers_.push_back(value.data());
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(values_.size());
}

bool CheckStartRights()
{
    if (HasInstallationRights(ToUtf8(GetExeFolder()), LocalMachineStore().Folder()))
        return true;
    ShowResourceMessage(nullptr, IDS_APP_TITLE, IDS_ADMIN_RIGHTS_NEEDED, MB_OK);
    return false;
}

int RunMainWindow(CNVXClientWinDlg& window)
{
    if (!window.OnInitDialog())
        return 1;
    window.exec();
    return 0;
}
