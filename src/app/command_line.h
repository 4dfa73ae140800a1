#pragma once
// The program's own command line: only --help and --version mean something.
// Every other argument is ignored, as the program takes nothing from it.
#include <string>
#include <string_view>

enum class CommandLineRequest {
    Run,
    Help,
    Version,
};

// --help (or -h) anywhere wins over --version anywhere; the rest is ignored.
CommandLineRequest ReadCommandLine(int argc, const char* const* argv);

std::string HelpText(std::string_view programName);
std::string VersionText(std::string_view version);
