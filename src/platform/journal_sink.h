#pragma once
// Log lines to the systemd journal under the program's identifier, with
// their step and fields as journal fields; to standard error when no
// journal listens on this machine.
#include <mutex>
#include <string>

#include "base/step_log.h"

class CJournalSink : public ILogSink {
public:
    // identifier: SYSLOG_IDENTIFIER, "nuvella-connect" or its helper's.
    explicit CJournalSink(std::string identifier);
    void Write(const LogRecord& record) override;

private:
    bool SendToJournal(const LogRecord& record) const;
    void WriteToStandardError(const LogRecord& record);

    std::string identifier_;
    bool journal_ = false;
    std::mutex errorLock_;
};
