#include "ui/program.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>
#include <QtGlobal>

#include "base/step_log.h"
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

int RunMainWindow(CNVXClientWinDlg& window, const CQuitRequest* quit)
{
    if (!window.OnInitDialog())
        return 1;
    if (!quit || !quit->Requested())
        window.exec();
    return 0;
}

void RaiseProgram(QWidget& window, const std::string& activationToken)
{
    // Wayland lets a window come to the front with the token of the start
    // that asked for it.
    if (!activationToken.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    // Before it runs the window shows itself.
    if (window.isVisible()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.raise();
        window.activateWindow();
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &window) {
        modal->raise();
        modal->activateWindow();
    }
}

CDesktopProgram::CDesktopProgram(GDBusConnection* sessionBus, CSingleInstance& instance)
    : instance_(instance), notifications_(sessionBus), signals_([this](int signal) {
          LogStep(LogLevel::Info, "shutdown", std::string("ending on SIG") + sigabbrev_np(signal),
                  {{"NVX_RESULT", "signal"}});
          quit_.Request();
      })
{}

int CDesktopProgram::Run(CNVXClientWinDlg& window)
{
    instance_.OnActivate([&window](const std::string& token) { RaiseProgram(window, token); });
    CDesktopNoticePolicy notices(notifications_, [] { return QApplication::activeWindow() != nullptr; });
    window.Session().SetNotices(&notices);
    quit_.Bind(&window);
    const int exitCode = RunMainWindow(window, &quit_);
    quit_.Bind(nullptr);
    window.Session().SetNotices(nullptr);
    instance_.OnActivate(nullptr);
    return exitCode;
}
