#include "ui/gui_work_runner.h"

#include <QThreadPool>

#include <mutex>

// Where workers post to: the receiver on the GUI thread while the runner
// lives, nothing after.
struct CGuiWorkRunner::Port {
    std::mutex mutex;
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();

    void Post(Completion completion)
    {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver.get(), std::move(completion), Qt::QueuedConnection);
    }
};

CGuiWorkRunner::CGuiWorkRunner() : port_(std::make_shared<Port>()) {}

CGuiWorkRunner::~CGuiWorkRunner()
{
    // Posted completions die with their receiver.
    std::lock_guard lock(port_->mutex);
    port_->receiver.reset();
}

void CGuiWorkRunner::Run(std::function<Completion()> work)
{
    QThreadPool::globalInstance()->start([port = port_, work = std::move(work)] { port->Post(work()); });
}
