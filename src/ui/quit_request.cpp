#include "ui/quit_request.h"

#include <QApplication>
#include <QWidget>

namespace {

constexpr int kCloseAgainMs = 100;

}  // namespace

CQuitRequest::CQuitRequest()
{
    again_.setInterval(kCloseAgainMs);
    connect(&again_, &QTimer::timeout, this, &CQuitRequest::CloseNext);
}

void CQuitRequest::Bind(QWidget* window)
{
    window_ = window;
    if (!window_)
        again_.stop();
}

void CQuitRequest::Request()
{
    requested_ = true;
    CloseNext();
    if (window_)
        again_.start();
}

void CQuitRequest::CloseNext()
{
    if (!window_) {
        again_.stop();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window_) {
        modal->close();
        return;
    }
    // Before the window runs it is hidden: a start-up message box may still
    // come, so the request stays until the window is unbound.
    if (window_->isVisible())
        window_->close();
}
