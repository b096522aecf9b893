// The text and number rules of an accepted entry line, as tables of lines
// and results.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "radiogram/conversion.h"

namespace {

struct TextCase {
    std::string line;
    std::optional<std::string> value;  // nothing: the line fails
};

TEST(ConvertText, LinesAndTheirValues)
{
    const std::vector<TextCase> cases = {
        {"", ""},
        {"    ", ""},
        {"N0CALL", "N0CALL"},
        {"   word   ", "word"},
        {"two words ", "two words"},
        {"\"", ""},
        {"\"  keep, blanks  \"", "  keep, blanks  "},
        {"  \"quoted\"   ", "quoted"},
        {"\"open to the end ", "open to the end "},
        {"\"a\"b", std::nullopt},
        {"\"a\" \"b\"", std::nullopt},
        {"a,b", std::nullopt},
        {"trailing comma,", std::nullopt},
        {"in\"side", "in\"side"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(convertText(c.line), c.value) << "line [" << c.line << "]";
}

struct NumberCase {
    std::string line;
    NumberFailure failure;
    float value;
};

constexpr NumberFailure ok = NumberFailure::none;
constexpr NumberFailure redo = NumberFailure::redo;
constexpr NumberFailure overflow = NumberFailure::overflow;
constexpr NumberFailure mismatch = NumberFailure::typeMismatch;

void expectConversions(const std::vector<NumberCase>& cases)
{
    for (const NumberCase& c : cases) {
        NumberConversion n = convertNumber(c.line);
        EXPECT_EQ(n.failure, c.failure) << "line [" << c.line << "]";
        // A value of 0 is always +0, so that it is shown as " 0".
        float expected = c.failure == ok ? c.value : 0.0f;
        EXPECT_EQ(n.value, expected) << "line [" << c.line << "]";
        EXPECT_EQ(std::signbit(n.value), std::signbit(expected)) << "line [" << c.line << "]";
    }
}

TEST(ConvertNumber, DecimalForms)
{
    const std::vector<NumberCase> cases = {
        {"", ok, 0},
        {"   ", ok, 0},
        {"+", ok, 0},
        {" - ", ok, 0},
        {"7", ok, 7},
        {"  42  ", ok, 42},
        {"1 2", ok, 12},
        {"- 1 . 5", ok, -1.5f},
        {".5", ok, 0.5f},
        {"5.", ok, 5},
        {"-.25", ok, -0.25f},
        {"1E", ok, 1},
        {"1e+", ok, 1},
        {"2.5E2", ok, 250},
        {"2.5d-1", ok, 0.25f},
        {"1 E 3", ok, 1000},
        {"3D2", ok, 300},
        {"1E-50", ok, 0},
        {"-1E-50", ok, 0},
        {"0.1", ok, 0.1f},
        {"16777217", ok, 16777216},  // halfway: to the even neighbour
        {"16777219", ok, 16777220},
        {"3!", ok, 3},
        {"3.7#", ok, 3.7f},
        {"1E39!", overflow, 0},
        {"1E39", overflow, 0},
        {"-1E39", overflow, 0},
        {"1E99999999999999999999", overflow, 0},
        {"a", redo, 0},
        {"1.2.3", redo, 0},
        {"1,2", redo, 0},
        {"12abc", redo, 0},
        {"E5", redo, 0},
        {"1E5E", redo, 0},
        {"++1", redo, 0},
        {"1!!", redo, 0},
        {"1%!", redo, 0},
        {"!", redo, 0},
    };
    expectConversions(cases);
}

TEST(ConvertNumber, TypeMarks)
{
    const std::vector<NumberCase> cases = {
        {"12%", ok, 12},
        {"-32768%", ok, -32768},
        {"32767%", ok, 32767},
        {"0032767%", ok, 32767},
        {"32768%", mismatch, 0},
        {"-32769%", mismatch, 0},
        {"99999999999999999999999%", mismatch, 0},
        {"1.5%", mismatch, 0},
        {"5.%", mismatch, 0},
        {"1E2%", mismatch, 0},
        {"1E39%", mismatch, 0},
        {"100000&", ok, 100000},
        {"-2147483648&", ok, -2147483648.0f},
        {"2147483647&", ok, 2147483648.0f},
        {"2.5&", mismatch, 0},
        {"2147483648&", redo, 0},
        {"1 2 &", ok, 12},
    };
    expectConversions(cases);
}

TEST(ConvertNumber, HexAndOctalForms)
{
    const std::vector<NumberCase> cases = {
        {"&HFFFF", ok, -1},
        {"&hff", ok, 255},
        {"&H8000", ok, -32768},
        {"&H7FFF", ok, 32767},
        {"&H10000", ok, 65536},
        {"&HFFFFFFFF", ok, 4294967296.0f},
        {"&H00000000000001", ok, 1},
        {"&O17", ok, 15},
        {"&o177777", ok, -1},
        {"&17", ok, 15},
        {"  &H10  ", ok, 16},
        {"&H100000000", redo, 0},
        {"&H", redo, 0},
        {"&", redo, 0},
        {"&8", redo, 0},
        {"&O9", redo, 0},
        {"&H 10", redo, 0},
        {"&H1 0", redo, 0},
        {"& H10", redo, 0},
        {"&HG", redo, 0},
        {"-&H10", redo, 0},
        {"&H10%", redo, 0},
    };
    expectConversions(cases);
}

// The decimal text is rounded once, straight to single precision: going
// through double first would round twice and land on the wrong neighbour.
TEST(ConvertNumber, RoundsOnceToSinglePrecision)
{
    // 1 + 2^-24 + 2^-60: just above the halfway point between 1 and the
    // next single, so it must round up; via double it would round to 1.
    NumberConversion n = convertNumber("1.000000059604644776085680355");
    EXPECT_EQ(n.failure, ok);
    EXPECT_EQ(n.value, std::nextafter(1.0f, 2.0f));

    EXPECT_EQ(convertNumber("3.4028235E38").value, FLT_MAX);
    EXPECT_EQ(convertNumber("340282356779733661637539395458142568447").value, FLT_MAX);
    EXPECT_EQ(convertNumber("340282356779733661637539395458142568448").failure, overflow);
}

}  // namespace
