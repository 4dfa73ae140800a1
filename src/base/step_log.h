#pragma once
// The program's account of its steps, for whoever has to find out why it
// did not connect. Every line goes to one sink, set once at start-up: the
// journal in the programs, a recorder in tests. No secret may be passed in;
// secret-bearing values go through LogTextOf (secret_text.h) first.
#include <string>
#include <string_view>
#include <vector>

// Syslog priorities.
enum class LogLevel : int { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// A structured field of our own: an upper-case name beginning with NVX_.
struct LogField {
    std::string name;
    std::string value;
};

struct LogRecord {
    LogLevel level = LogLevel::Info;
    // What the program was doing: "start-up", "connection", "probe", ...
    std::string step;
    std::string message;
    std::vector<LogField> fields;
};

class ILogSink {
public:
    virtual ~ILogSink() = default;
    // Called from any thread.
    virtual void Write(const LogRecord& record) = 0;
};

// The sink every line goes to; without one lines are dropped.
void SetLogSink(ILogSink* sink);

// Control characters become spaces and long texts are cut, so that a
// server's text can neither forge lines nor flood the journal.
void LogStep(LogLevel level, std::string_view step, std::string_view message, std::vector<LogField> fields = {});

// One line of text for a record: the message, then its step and fields.
std::string FormatLogLine(const LogRecord& record);
