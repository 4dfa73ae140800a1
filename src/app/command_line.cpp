/*
 * Turns the arguments into one request and builds the help and version texts. ReadCommandLine only
 * decides and the text functions only return strings, so printing and exiting are left to the
 * caller.
 */
#include "app/command_line.h"

CommandLineRequest ReadCommandLine(int argc, const char* const* argv)
{
    CommandLineRequest request = CommandLineRequest::Run;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument = argv[i];
        // Nothing behind "--" is looked at: "-- --help" gives Run, and "--version -- --help" gives
        // Version.
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
            return CommandLineRequest::Help;
        // Kept rather than returned at once, since a later --help must still win: "--version
        // --help" gives Help.
        if (argument == "--version")
            request = CommandLineRequest::Version;
    }
    return request;
}

std::string HelpText(std::string_view programName)
{
    std::string text = "Usage: ";
    text += programName;
    text +=
        " [--help | --version]\n"
        "\n"
        "Nuvella Connect, the desktop client of the Nuvella Wi-Fi hotspot service:\n"
        "it finds the connected wireless network, logs in to the hotspot and shows\n"
        "the service's dashboard. A second start raises the window already open.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n";
    return text;
}

std::string VersionText(std::string_view version)
{
    std::string text = "Nuvella Connect ";
    text += version;
    text += '\n';
    return text;
}
