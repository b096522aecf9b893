// `tarvo arl`: the whole list, one number's text, the texts holding words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arl/arl_command.h"

namespace {

struct Printed {
    int status = 0;
    std::string out;
    std::string err;
};

Printed runArl(std::vector<const char*> operands)
{
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    Printed printed;
    printed.status = exitCode(runArlCommand(operands, out, err));
    std::fclose(out);
    std::fclose(err);
    printed.out = outText;
    printed.err = errText;
    std::free(outText);
    std::free(errText);
    return printed;
}

TEST(ArlCommand, PrintsTheListANumberOrTheTextsWithTheWords)
{
    struct Case {
        std::vector<const char*> operands;
        int status;
        const char* outStart;
        const char* err;
    };
    const Case cases[] = {
        {{}, 0, "ARL ONE           Everyone safe here.", ""},
        {{"FIFTY"}, 0, "ARL FIFTY         Greetings by Amateur Radio.\n", ""},
        {{"50"}, 0, "ARL FIFTY         Greetings by Amateur Radio.\n", ""},
        {{"sixty", "seven"}, 0, "ARL SIXTY SEVEN   Your message number _____ undeliverable because of _____. Please advise.\n2 fill-ins", ""},
        {{"MERRY", "christmas"}, 0, "ARL SIXTY ONE     Wishing you a very Merry Christmas", ""},
        {{"NINETY", "NINE"}, 1, "", "tarvo: ARL NINETY NINE is not in the ARL list\n"},
        {{"\x1b[2J"}, 1, "", "tarvo: no ARL text holds \\x1B[2J\n"},
    };
    for (const Case& c : cases) {
        const Printed printed = runArl(c.operands);
        EXPECT_EQ(printed.status, c.status) << c.outStart;
        EXPECT_TRUE(printed.out.starts_with(c.outStart)) << printed.out;
        EXPECT_EQ(printed.err, c.err);
    }
    EXPECT_EQ(runArl({"FIFTY"}).out.find("fill-in"), std::string::npos);
}

}  // namespace
