// The bash completion of tarvo, as an operator types at an interactive
// bash on a terminal: commands, options and file names complete on Tab.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "harness.h"

namespace {

constexpr const char* prompt = "completion-test$ ";

TEST(CompletionTest, TabCompletesCommandsOptionsAndFileNames)
{
    e2e::Session s;
    ASSERT_TRUE(s.writeFile("msgs.txt", ""));
    ASSERT_TRUE(s.writeFile("pass.txt", ""));
    e2e::SessionOptions options;
    options.program = "/bin/bash";
    options.args = {"--norc", "--noprofile", "-i"};
    options.env = {{"PS1", prompt}, {"HOME", s.directory()}, {"HISTFILE", "/dev/null"}, {"INPUTRC", "/dev/null"}};
    ASSERT_TRUE(s.start(options));
    ASSERT_TRUE(s.waitForText(prompt)) << s.screenDump();
    // tarvo itself only shows the words the completion left on the line.
    s.type(std::string("source ") + TARVO_COMPLETION + "; tarvo() { printf 'ran:%s.\\n' \"$*\"; }\r");
    ASSERT_TRUE(s.waitUntilSettled());

    struct Case {
        const char* typed;
        const char* words;
    };
    const Case cases[] = {
        {"tarvo se\t--bb\t", "send --bbs"},
        {"tarvo rel\t", "relay"},
        {"tarvo pickup in --ke\t", "pickup in --keep"},
        {"tarvo check ms\t", "check msgs.txt"},
        {"tarvo fo\tms\t1 -o pa\t", "form msgs.txt 1 -o pass.txt"},
        {"tarvo send ms\t--password-file pa\t", "send msgs.txt --password-file pass.txt"},
    };
    for (const Case& c : cases) {
        s.type(std::string(c.typed) + "\r");
        EXPECT_TRUE(s.waitForText(std::string("ran:") + c.words + ".")) << c.typed << "\n" << s.screenDump();
        ASSERT_TRUE(s.waitUntilSettled());
    }
    s.type("exit\r");
    EXPECT_EQ(s.waitForExit(), e2e::exitedWith(0));
}

// Every command the usage names is one the completion offers.
TEST(CompletionTest, OffersEveryCommandOfTheUsage)
{
    std::ifstream in(TARVO_COMPLETION);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string start = "compgen -W \"";
    const std::size_t list = script.find(start);
    ASSERT_NE(list, std::string::npos);
    const std::size_t from = list + start.size();
    std::istringstream offered(script.substr(from, script.find('"', from) - from));
    const std::set<std::string> words{std::istream_iterator<std::string>(offered), std::istream_iterator<std::string>()};

    FILE* help = popen(TARVO_BINARY " --help", "r");
    ASSERT_NE(help, nullptr);
    char line[512];
    int commands = 0;
    // "Usage: tarvo [--help | --version]", then "       tarvo COMMAND ...".
    while (std::fgets(line, sizeof line, help)) {
        std::istringstream text(line);
        std::string word, command;
        text >> word;
        if (word == "Usage:") text >> word;
        if (word != "tarvo" || !(text >> command) || command.starts_with('[')) continue;
        ++commands;
        EXPECT_TRUE(words.count(command)) << command << " is not completed";
    }
    pclose(help);
    EXPECT_GE(commands, 6);
}

}  // namespace
