// The bash completion of tarvo, as an operator types at an interactive
// bash on a terminal: commands, options and file names complete on Tab.
#include <gtest/gtest.h>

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

}  // namespace
