// The worked example typed through the real program, with the clock faked
// to 1992-03-14 09:05 UTC, from the setup to the bytes of the message file.
#include <gtest/gtest.h>

#include <glob.h>

#include <string>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

std::string fakeTimeLibrary()
{
    glob_t found{};
    std::string path;
    // The wildcard stands for the directory named after the machine's architecture. With several
    // matches the first is taken; with none the path stays empty and the test is skipped.
    if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0) path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

// Ten groups, which is the check of 10 in the record's third line, and 51 characters, which the
// record pads with 27 blanks to 78.
const std::string textLine = "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY";

const std::string workedExampleRecord =
    "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n7 R N0CALL  10 ANYTOWN OH 0905z/920314\r\n"
    "MARY SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\n" +
    textLine + std::string(27, ' ') + "\r\nBOB \r\n/EX\r\n";

TEST(OutputE2eTest, TheWorkedExampleIsSavedByteForByte)
{
    const std::string library = fakeTimeLibrary();
    if (library.empty()) GTEST_SKIP() << "libfaketime is not installed (scripts/install-deps installs it)";
    SessionOptions options;
    // The clock starts at the given time and runs on, so the record must be stamped within the 59
    // seconds left of 09:05. TZ makes that time UTC, and the monotonic clock stays real so that
    // timeouts keep their length. The sanitizer option lets a sanitized build start although
    // another library is loaded ahead of its runtime.
    options.env = {{"LD_PRELOAD", library},
                   {"FAKETIME", "@1992-03-14 09:05:01"},
                   {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                   {"TZ", "UTC"},
                   {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s, {}, options));

    // An empty string sends the return alone and leaves its field as the form offers it.
    ASSERT_NO_FATAL_FAILURE(enterHeaderFields(s, {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE", "OH", "45000", "513 555 0100",
                                                  "R", "", "BOB", "", "", "", "", ""}));
    ASSERT_NO_FATAL_FAILURE(enterText(s, textLine));

    s.type("3\r");
    ASSERT_TRUE(s.waitForRow(23, "(S)ave to disk file  (M)ain menu")) << s.screenDump();
    EXPECT_EQ(s.rowText(1).substr(0, 18), "ST 45000 @ NTSOH  ");
    EXPECT_EQ(s.rowText(3).substr(0, 39), "7 R N0CALL  10 ANYTOWN OH 0905z/920314 ");
    // The preview sets a blank row between preamble and address; the file has none there.
    EXPECT_EQ(s.rowText(4), std::string(80, ' '));
    EXPECT_EQ(s.rowText(10).substr(0, textLine.size()), textLine);
    EXPECT_EQ(s.rowText(12).substr(0, 4), "BOB ");
    EXPECT_EQ(s.rowText(13).substr(0, 4), "/EX ");
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    EXPECT_EQ(s.fileBytes("msgs.txt"), workedExampleRecord);  // on disk before the run ends

    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));
    EXPECT_EQ(s.fileBytes("msgs.txt"), workedExampleRecord + "B\r\n");
}

}  // namespace
