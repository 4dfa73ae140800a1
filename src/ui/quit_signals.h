#pragma once
// SIGTERM (log-out, shutdown), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal closed) taken from the event loop instead of ending the process
// on the spot. The handler only writes the signal's number to a pipe; the
// event loop reads it and calls back. A signal ignored when the program
// started stays ignored. One object at a time; its end gives the signals
// their default handling back.
#include <QObject>

#include <functional>
#include <vector>

class QSocketNotifier;

class CQuitSignals : public QObject {
public:
    explicit CQuitSignals(std::function<void(int signal)> onSignal);
    ~CQuitSignals() override;
    CQuitSignals(const CQuitSignals&) = delete;
    CQuitSignals& operator=(const CQuitSignals&) = delete;

private:
    void Read();

    std::function<void(int)> onSignal_;
    std::vector<int> handled_;
    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
