// `tarvo list` of traffic as boards deliver it: the number after the
// board's R: lines, the city from the town line wherever it stands, and the
// columns aligned whatever a field holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "check/check_command.h"
#include "support/scratch_dir.h"

namespace {

std::string listOf(const std::string& bytes)
{
    ScratchDir dir{"/tmp/tarvo-list-XXXXXX"};
    const std::string file = dir.file("msgs.txt");
    writeBytes(file, bytes);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::FILE* err = std::fopen("/dev/null", "w");
    const char* operands[] = {file.c_str()};
    EXPECT_EQ(runListCommand(operands, systemFiles(), out, err), ExitStatus::success);
    std::fclose(out);
    std::fclose(err);
    std::string listed = text;
    std::free(text);
    return listed;
}

TEST(ListCommand, TakesTheCityFromTheTownLineAndKeepsItsColumns)
{
    const std::string listed = listOf(
        "ST 45000 @ NTSOH\r\nNTS TRAFFIC TO 45000\r\nR:270102/1530Z @:N0CALL.#OH.USA.NOAM #:1234\r\n\r\n"
        "7 R N0CALL 5 ANYTOWN OH 0905Z JUL 13\r\nMARY SAMPLE\r\n12 ELM STREET\r\nCENTERVILLE OH 45000\r\n"
        "HAPPY BIRTHDAY X LOVE ALL\r\nBOB\r\n/EX\r\n"
        "ST 45000 @ NTSOH\r\nNTS TRAFFIC TO 45000\r\n8 TEST EMERGENCY HXB12 HXC N0CALL 3 ANYTOWN OH 0905Z JUL 13\r\n"
        "MARY SAMPLE\r\nAPT 4B\r\n12 ELM STREET\r\nSPRINGFIELD\x1b[2J OH 45000\r\n513 555 0100\r\nHAPPY BIRTHDAY MARY\r\nBOB\r\n/EX\r\n");
    EXPECT_EQ(listed,
              "  POS NUMBER PREC      HANDLING ZIP        ST CITY                 CHECK   GROUPS  ERROR\n"
              "    1 7      R                  45000      OH CENTERVILLE          5            5  no\n"
              "    2 8      TEST EMER HXB12 HX 45000      OH SPRINGFIELD\\x1B[2J   3            3  yes\n");
}

}  // namespace
