#pragma once
// Work on Qt's thread pool, its completions posted back to the GUI thread's
// event loop. Completions still on their way when the runner goes are
// dropped; the work itself ends on its own.
#include <QObject>

#include <memory>

#include "session/work_runner.h"

class CGuiWorkRunner : public IWorkRunner {
public:
    CGuiWorkRunner();
    ~CGuiWorkRunner() override;
    CGuiWorkRunner(const CGuiWorkRunner&) = delete;
    CGuiWorkRunner& operator=(const CGuiWorkRunner&) = delete;

    void Run(std::function<Completion()> work) override;

    struct Port;

private:
    std::shared_ptr<Port> port_;
};
