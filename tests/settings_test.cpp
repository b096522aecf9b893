// The settings file of the board commands: its lines, its errors, the
// refusal of a file others may write, and the command line over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    ASSERT_EQ(parsed.error.describe(), "");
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
        EXPECT_EQ(parsed.error.describe(), c.error) << c.text;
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
    ASSERT_EQ(fromFile.error.describe(), "");
    EXPECT_EQ(fromFile.options.link.host, "bbs.example.net");
    EXPECT_EQ(fromFile.options.link.port, "6300");
    EXPECT_EQ(fromFile.options.link.call, "N0AAA");
    EXPECT_EQ(fromFile.options.link.passwordFile, "/etc/op/secret");
    EXPECT_EQ(fromFile.options.link.timeoutSeconds, 30);

    const ParsedSendOptions overridden = sendOver(file, {"MSGS.TXT", "--call", "n0bbb", "--timeout", "5"});
    ASSERT_EQ(overridden.error.describe(), "");
    EXPECT_EQ(overridden.options.link.call, "N0BBB");
    EXPECT_EQ(overridden.options.link.timeoutSeconds, 5);

    // Another link on the command line leaves the file's out.
    const ParsedSendOptions via = sendOver(file, {"MSGS.TXT", "--via", "axcall radio0 N0BBS"});
    ASSERT_EQ(via.error.describe(), "");
    EXPECT_TRUE(via.options.link.haveVia);
    EXPECT_FALSE(via.options.link.haveBbs);
    EXPECT_EQ(via.options.link.call, "N0AAA");
    const ParsedSendOptions bbs = sendOver("via = axcall radio0 N0BBS\ncall = N0AAA\n", {"MSGS.TXT", "--bbs", "localhost"});
    ASSERT_EQ(bbs.error.describe(), "");
    EXPECT_FALSE(bbs.options.link.haveVia);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (home.starts_with('/')) {
        EXPECT_EQ(sendOver("password-file = ~/.bbs\n", {"MSGS.TXT", "--dry-run"}).options.link.passwordFile, home + "/.bbs");
    }
    EXPECT_EQ(sendOver("password-file = /srv/bbs\n", {"MSGS.TXT", "--dry-run"}).options.link.passwordFile, "/srv/bbs");
    EXPECT_EQ(sendOver("timeout = 0\n", {"MSGS.TXT"}).error.describe(),
              "/etc/op/tarvo.conf:1: timeout takes a number of seconds from 1 to 86400, not 0");
    EXPECT_EQ(sendOver("\ncall = N0\x7f\n", {"MSGS.TXT"}).error.describe(), "/etc/op/tarvo.conf:2: the line holds a control byte");
}

// The file holds the settings of several links: the one used is the
// command line's, else the file's `link`, else the only one it names; the
// others' settings are left out, and an option replaces only its own.
TEST(SettingsTest, TheLinkUsedTakesItsOwnSettings)
{
    const char* radio = "call = N0AAA\nagw = localhost:8000\nbbs-call = W1BBS\ndigi = W1DIG\n";
    const std::string both = std::string(radio) + "bbs = bbs.example.net\n";
    struct Case {
        std::string file;
        std::vector<const char*> args;
        std::string used;  // "agw HOST:PORT BBS-CALL DIGI", "bbs HOST", "via COMMAND", or the error
    };
    const Case cases[] = {
        {radio, {}, "agw localhost:8000 W1BBS W1DIG"},
        {radio, {"--agw", "modem:8010"}, "agw modem:8010 W1BBS W1DIG"},
        {radio, {"--bbs-call", "w2bbs"}, "agw localhost:8000 W2BBS W1DIG"},
        {radio, {"--bbs", "bbs.example.net"}, "bbs bbs.example.net"},
        {both + "link = agw\n", {}, "agw localhost:8000 W1BBS W1DIG"},
        {both + "link = telnet\n", {}, "bbs bbs.example.net"},
        {both + "link = telnet\n", {"--agw", "modem:8010"}, "agw modem:8010 W1BBS W1DIG"},
        {both, {"--via", "axcall radio0 W1BBS"}, "via axcall radio0 W1BBS"},
        {both, {}, "/etc/op/tarvo.conf:5: a second link: agw on line 2, bbs on this one; say which to use with "
                   "link = telnet, agw or via"},
        {both + "link = radio\n", {"--bbs", "h"}, "/etc/op/tarvo.conf:6: link takes telnet, agw or via, not radio"},
        {"link = via\nbbs = h\n", {}, "/etc/op/tarvo.conf:1: link = via, but no via line names it"},
        {"bbs = h\nbbs-call = W1BBS\ncall = N0AAA\n", {"--agw", "modem:8010"}, "agw modem:8010 W1BBS "},
        // What a radio link of the file lacks or has wrong names its line,
        // unless the command line makes up for it.
        {"agw = localhost:8000\ncall = N0AAA\n", {}, "/etc/op/tarvo.conf:1: the agw link needs the board's AX.25 call: "
                                                     "add bbs-call = CALL"},
        {"agw = localhost:8000\ncall = N0AAA\n", {"--bbs-call", "W1BBS"}, "agw localhost:8000 W1BBS "},
        {"call = N0AAA/P\nagw = localhost:8000\nbbs-call = W1BBS\n", {},
         "/etc/op/tarvo.conf:1: call N0AAA/P is not an AX.25 call sign (1 to 6 letters and figures, then -SSID from 0 "
         "to 15 if any): the modem of the agw link cannot send it"},
        {"call = N0AAA/P\nagw = localhost:8000\nbbs-call = W1BBS\n", {"--call", "N0AAA"}, "agw localhost:8000 W1BBS "},
        {"call = N0AAA/P\nagw = localhost:8000\nbbs = h\nlink = telnet\n", {}, "bbs h"},
        // What the command line gives wrong is still its own.
        {"bbs = h\ncall = N0AAA\n", {"--digi", "W1DIG"}, "--bbs-call and --digi go with --agw HOST:PORT"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args{"MSGS.TXT"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ParsedSendOptions parsed = sendOver(c.file.c_str(), args);
        const LinkOptions& link = parsed.options.link;
        std::string used = parsed.error.describe();
        if (used.empty() && link.haveAgw)
            used = "agw " + link.agwHost + ":" + link.agwPort + " " + link.bbsCall + " " +
                   (link.digipeaters.empty() ? "" : link.digipeaters[0]);
        else if (used.empty() && link.haveBbs) used = "bbs " + link.host;
        else if (used.empty() && link.haveVia) used = "via " + link.via;
        EXPECT_EQ(used, c.used) << c.file << " with " << (c.args.empty() ? "no option" : c.args[0]);
        if (parsed.error.describe().empty()) {
            EXPECT_TRUE(link.call.starts_with("N0AAA")) << link.call;
        }
    }
}

// Tab in bash offers every setting's option.
TEST(SettingsTest, TheCompletionOffersEverySetting)
{
    std::ifstream in(TARVO_COMPLETION);
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty());
    std::replace(script.begin(), script.end(), '"', ' ');
    for (const SettingKey& key : settingKeys) {
        if (key.fileOnly) continue;  // the file's own: no option
        EXPECT_NE(script.find(" --" + std::string(key.name) + " "), std::string::npos) << key.name;
    }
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
