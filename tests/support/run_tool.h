#pragma once
// Runs a command-line tool directly (no shell): the arguments reach it as
// they are, whatever bytes they hold.
#include <optional>
#include <string>
#include <vector>

// argv[0] is looked up on PATH. Returns the tool's standard output when it
// ran and exited with 0.
std::optional<std::string> RunTool(const std::vector<std::string>& argv);

// A tool's exit code (-1 when it did not run or did not exit) and its
// standard output, with its standard error in it too when asked.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};
ToolRun RunToolFully(const std::vector<std::string>& argv, bool withErrors);
