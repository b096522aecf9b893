// The answer to a wrong command line: which argument, shown safely, and the
// one-line hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/usage_error.h"

namespace {

struct ArgumentCase {
    std::string argument;
    std::string problem;
};

TEST(UsageError, NamesTheArgumentWithoutControlBytes)
{
    const std::vector<ArgumentCase> cases = {
        {"--bogus", "unknown option '--bogus'"},
        {"-x", "unknown option '-x'"},
        {"bogus", "unknown command 'bogus'"},
        {"", "unknown command ''"},
        {"--\x1b]0;owned\x07", "unknown option '--\\x1B]0;owned\\x07'"},
        {"--a\r\nb", "unknown option '--a\\x0D\\x0Ab'"},
        {"--\x7f\xc2\x9b" "2J", "unknown option '--\\x7F\\xC2\\x9B2J'"},
        {std::string("--a\0b", 5), "unknown option '--a\\x00b'"},
    };
    for (const ArgumentCase& c : cases) EXPECT_EQ(unknownArgumentProblem(c.argument), c.problem) << c.problem;
    EXPECT_EQ(missingArgumentProblem("--bbs\x1b"), "option '--bbs\\x1B' requires an argument");
}

TEST(UsageError, TextIsTheProblemThenTheHint)
{
    EXPECT_EQ(usageErrorText("unknown option '--bogus'"),
              "tarvo: unknown option '--bogus'\nTry 'tarvo --help' for more information.\n");
}

}  // namespace
