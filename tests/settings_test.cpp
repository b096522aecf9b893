// The settings file of the board commands: its lines, its errors, the
// refusal of a file others may write, and the command line over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "board/settings.h"
#include "send/send_options.h"

namespace {

TEST(SettingsTest, KeysAndValues)
{
    const ParsedSettings parsed = parseSettings("# the evening net\r\n\nbbs = bbs.example.net:6300\r\n"
                                                "  call\t=\tn0call  \nvia = axcall -s N0CALL radio0 N0BBS a=b\n"
                                                "zip = 45000,452*\ntimeout=30",
                                                "/home/op/.config/tarvo/tarvo.conf");
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.settings.size(), 5u);
    EXPECT_EQ(parsed.settings[0].key, "bbs");
    EXPECT_EQ(parsed.settings[0].value, "bbs.example.net:6300");
    EXPECT_EQ(parsed.settings[0].line, 3);
    EXPECT_TRUE(parsed.settings[0].link);
    EXPECT_EQ(parsed.settings[1].value, "n0call");
    EXPECT_FALSE(parsed.settings[1].link);
    EXPECT_EQ(parsed.settings[2].value, "axcall -s N0CALL radio0 N0BBS a=b");
    EXPECT_EQ(parsed.settings[3].value, "45000,452*");
    EXPECT_EQ(parsed.settings[4].line, 7);
}

TEST(SettingsTest, BadLinesNamedWithTheirNumber)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"call = N0CALL\nbbs host:23\n", "tarvo.conf:2: not a 'key = value' line: bbs host:23"},
        {"password = hunter2\n", "tarvo.conf:1: unknown setting 'password'"},
        {"--call = N0CALL\n", "tarvo.conf:1: unknown setting '--call'"},
        {"\ncall = A\ncall = B\n", "tarvo.conf:3: call is set twice (first on line 2)"},
        {"via = x\x1b[2J\n", "tarvo.conf:1: the line holds a control byte"},
        {"= 45000\n", "tarvo.conf:1: unknown setting ''"},
    };
    for (const Case& c : cases) {
        const ParsedSettings parsed = parseSettings(c.text, "tarvo.conf");
        EXPECT_EQ(parsed.error, c.error) << c.text;
        EXPECT_TRUE(parsed.settings.empty());
    }
}

ParsedSendOptions sendOver(const char* settingsText, std::vector<const char*> args)
{
    return parseSendOptions(args, parseSettings(settingsText, "/etc/op/tarvo.conf"));
}

TEST(SettingsTest, CommandLineOverTheFile)
{
    const char* file = "bbs = bbs.example.net:6300\ncall = N0AAA\npassword-file = secret\ntimeout = 30\n";
    const ParsedSendOptions fromFile = sendOver(file, {"MSGS.TXT"});
    ASSERT_EQ(fromFile.error, "");
    EXPECT_EQ(fromFile.options.link.host, "bbs.example.net");
    EXPECT_EQ(fromFile.options.link.port, "6300");
    EXPECT_EQ(fromFile.options.link.call, "N0AAA");
    EXPECT_EQ(fromFile.options.link.passwordFile, "/etc/op/secret");
    EXPECT_EQ(fromFile.options.link.timeoutSeconds, 30);

    const ParsedSendOptions overridden = sendOver(file, {"MSGS.TXT", "--call", "n0bbb", "--timeout", "5"});
    ASSERT_EQ(overridden.error, "");
    EXPECT_EQ(overridden.options.link.call, "N0BBB");
    EXPECT_EQ(overridden.options.link.timeoutSeconds, 5);

    // A link on the command line replaces the file's whole.
    const ParsedSendOptions via = sendOver(file, {"MSGS.TXT", "--via", "axcall radio0 N0BBS"});
    ASSERT_EQ(via.error, "");
    EXPECT_TRUE(via.options.link.haveVia);
    EXPECT_FALSE(via.options.link.haveBbs);
    EXPECT_EQ(via.options.link.call, "N0AAA");
    const ParsedSendOptions bbs = sendOver("via = axcall radio0 N0BBS\ncall = N0AAA\n", {"MSGS.TXT", "--bbs", "localhost"});
    ASSERT_EQ(bbs.error, "");
    EXPECT_FALSE(bbs.options.link.haveVia);

    EXPECT_EQ(sendOver("bbs = a\nvia = b\ncall = N0AAA\n", {"MSGS.TXT"}).error, "give --bbs or --via, not both");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (home.starts_with('/')) {
        EXPECT_EQ(sendOver("password-file = ~/.bbs\n", {"MSGS.TXT", "--dry-run"}).options.link.passwordFile, home + "/.bbs");
    }
    EXPECT_EQ(sendOver("password-file = /srv/bbs\n", {"MSGS.TXT", "--dry-run"}).options.link.passwordFile, "/srv/bbs");
    EXPECT_EQ(sendOver("timeout = 0\n", {"MSGS.TXT"}).error,
              "/etc/op/tarvo.conf:1: --timeout takes a number of seconds from 1 to 86400, not 0");
    EXPECT_EQ(sendOver("\ncall = N0\x7f\n", {"MSGS.TXT"}).error, "/etc/op/tarvo.conf:2: the line holds a control byte");
}

class SettingsFileTest : public ::testing::Test {
protected:
    std::string dir = std::filesystem::temp_directory_path() / ("tarvo-settings-" + std::to_string(getpid()));
    std::string path = dir + "/tarvo.conf";
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& text, mode_t mode)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }
};

TEST_F(SettingsFileTest, OnlyTheOwnerMayWriteIt)
{
    std::string text;
    EXPECT_EQ(readSettingsFile(systemFiles(), path, text).words, "");
    EXPECT_EQ(text, "");
    write("call = N0CALL\n", 0644);
    EXPECT_EQ(readSettingsFile(systemFiles(), path, text).words, "");
    EXPECT_EQ(text, "call = N0CALL\n");
    for (const mode_t mode : {0664, 0646, 0666}) {
        write("via = rm -rf ~\n", mode);
        EXPECT_NE(readSettingsFile(systemFiles(), path, text).words.find("others than its owner may write it"), std::string::npos) << mode;
        EXPECT_EQ(text, "");
    }
    EXPECT_NE(readSettingsFile(systemFiles(), dir, text).words.find("not a plain file"), std::string::npos);
}

TEST_F(SettingsFileTest, FoundByTheEnvironment)
{
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedConfig ? savedConfig : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(settingsPath(), "/srv/config/tarvo/tarvo.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(settingsPath(), "/home/op/.config/tarvo/tarvo.conf");
    if (savedConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

}  // namespace
