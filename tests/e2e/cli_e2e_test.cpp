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

    Result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "tarvo " TARVO_VERSION_TEXT "\n");

    Result unknown = run("--frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.output, "tarvo: unknown option '--frobnicate'\nTry 'tarvo --help' for more information.\n");

    // An argument that would be a terminal control sequence is shown escaped.
    Result hostile = run("'--\x1b[2J'");
    EXPECT_EQ(hostile.status, 2);
    EXPECT_EQ(hostile.output, "tarvo: unknown option '--\\x1B[2J'\nTry 'tarvo --help' for more information.\n");

    Result command = run("frobnicate");
    EXPECT_EQ(command.status, 2);
    EXPECT_EQ(command.output, "tarvo: unknown command 'frobnicate'\nTry 'tarvo --help' for more information.\n");

    Result noTerminal = run("");
    EXPECT_EQ(noTerminal.status, 1);
    EXPECT_EQ(noTerminal.output, "tarvo: standard input is not a terminal\n");

    // The relay mode is the same full-screen program and takes no operand.
    Result relayWithoutTerminal = run("relay");
    EXPECT_EQ(relayWithoutTerminal.status, 1);
    EXPECT_EQ(relayWithoutTerminal.output, "tarvo: standard input is not a terminal\n");
    Result relayOperand = run("relay msgs.txt");
    EXPECT_EQ(relayOperand.status, 2);
    EXPECT_EQ(relayOperand.output, "tarvo: unknown command 'msgs.txt'\nTry 'tarvo --help' for more information.\n");
}

}  // namespace
