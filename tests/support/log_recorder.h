#pragma once
// Takes the log sink's place for as long as it lives and keeps every line,
// from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "base/step_log.h"

class LogRecorder : public ILogSink {
public:
    LogRecorder() { SetLogSink(this); }
    ~LogRecorder() override { SetLogSink(nullptr); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void Write(const LogRecord& record) override
    {
        std::lock_guard guard(lock_);
        records_.push_back(record);
    }
    std::vector<LogRecord> Records() const
    {
        std::lock_guard guard(lock_);
        return records_;
    }
    // Each record as one line: message, step and fields.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const LogRecord& record : Records())
            lines.push_back(FormatLogLine(record));
        return lines;
    }
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : Lines())
            text += line + "\n";
        return text;
    }
    void Clear()
    {
        std::lock_guard guard(lock_);
        records_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<LogRecord> records_;
};
