// The command line and a run without a terminal: the program answers on
// standard output or error and never touches terminal modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int status = -1;
    std::string output;
};

// Runs the program with standard input from /dev/null, both outputs captured.
Result run(const std::string& args)
{
    std::string command = std::string(TARVO_BINARY) + " " + args + " </dev/null 2>&1";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(CommandLineTest, HelpVersionAndNoTerminal)
{
    Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: tarvo"), std::string::npos);
    EXPECT_NE(help.output.find("tarvo check FILE..."), std::string::npos);
    EXPECT_NE(help.output.find("tarvo list FILE"), std::string::npos);
    EXPECT_NE(help.output.find("tarvo form FILE N [-o PATH]"), std::string::npos);

    // Every other answer, whole: a run and what it says.
    struct Case {
        const char* args;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"--version", 0, "tarvo " TARVO_VERSION_TEXT "\n"},
        {"--frobnicate", 2, "tarvo: unknown option '--frobnicate'\nTry 'tarvo --help' for more information.\n"},
        // An argument that would be a terminal control sequence is shown escaped.
        {"'--\x1b[2J'", 2, "tarvo: unknown option '--\\x1B[2J'\nTry 'tarvo --help' for more information.\n"},
        {"frobnicate", 2, "tarvo: unknown command 'frobnicate'\nTry 'tarvo --help' for more information.\n"},
        {"", 1, "tarvo: standard input is not a terminal\n"},
        // The relay mode is the same full-screen program and takes no operand.
        {"relay", 1, "tarvo: standard input is not a terminal\n"},
        {"relay msgs.txt", 2, "tarvo: unknown command 'msgs.txt'\nTry 'tarvo --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        Result result = run(c.args);
        EXPECT_EQ(result.status, c.status) << "tarvo " << c.args;
        EXPECT_EQ(result.output, c.output) << "tarvo " << c.args;
    }
}

}  // namespace
