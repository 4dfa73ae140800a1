#include "ui/program.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include "ui/main_window.h"

CQtStartArguments::CQtStartArguments()
{
    values_.push_back("nuvella-connect");
    // The engine would take switches and a developer-tools port from these.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    if (::geteuid() == 0) {
        // Started as root by hand: nothing is cached below root's home, and
        // the engine, which refuses its sandbox as root, runs without it.
        QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        values_.push_back("--no-sandbox");
    }
    for (std::string& value : values_)
        pointers_.push_back(value.data());
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(values_.size());
}

int RunMainWindow(CNVXClientWinDlg& window)
{
    if (!window.OnInitDialog())
        return 1;
    window.exec();
    return 0;
}
