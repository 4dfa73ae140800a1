#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct CommandLineCase {
    std::vector<const char*> arguments;
    CommandLineRequest expected;
};

void PrintTo(const CommandLineCase& row, std::ostream* out)
{
    for (const char* argument : row.arguments)
        *out << '"' << argument << "\" ";
}

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, ReadsOnlyHelpAndVersion)
{
    std::vector<const char*> argv = {"nuvella-connect"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    argv.push_back(nullptr);
    EXPECT_EQ(ReadCommandLine(static_cast<int>(argv.size() - 1), argv.data()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTable,
    testing::Values(CommandLineCase{{}, CommandLineRequest::Run}, CommandLineCase{{"--help"}, CommandLineRequest::Help},
                    CommandLineCase{{"-h"}, CommandLineRequest::Help},
                    CommandLineCase{{"--version"}, CommandLineRequest::Version},
                    // Help wins wherever it stands.
                    CommandLineCase{{"--version", "--help"}, CommandLineRequest::Help},
                    CommandLineCase{{"extra", "--version"}, CommandLineRequest::Version},
                    // Anything else is ignored, as before.
                    CommandLineCase{{"--verbose", "file.txt", "-platform", "xcb"}, CommandLineRequest::Run},
                    CommandLineCase{{"--helpme", "-version", "--Version"}, CommandLineRequest::Run},
                    CommandLineCase{{""}, CommandLineRequest::Run},
                    // After "--" nothing is an option.
                    CommandLineCase{{"--", "--help"}, CommandLineRequest::Run}));

TEST(CommandLineTexts, NameTheProgramAndItsVersion)
{
    EXPECT_EQ(HelpText("nuvella-connect").rfind("Usage: nuvella-connect [--help | --version]\n", 0), 0u);
    EXPECT_EQ(VersionText("1.0.0"), "Nuvella Connect 1.0.0\n");
}

}  // namespace
