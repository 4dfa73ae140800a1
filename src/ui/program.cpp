#include "ui/program.h"

#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include "ui/main_window.h"

CQtStartArguments::CQtStartArguments()
{
    values_.push_back("nuvella-connect");
    if (::geteuid() == 0) {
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
