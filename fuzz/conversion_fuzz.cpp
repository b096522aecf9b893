// Fuzz target: text and number conversion of arbitrary entry lines, and the
// number-to-text rule over what converts. A number that converts is finite,
// and the text it is shown as converts back to (nearly) the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "radiogram/conversion.h"
#include "radiogram/number_text.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void checkNumberText(float value)
{
    std::string text = numberText(value);
    check(!text.empty() && text.size() <= 14);
    check(text[0] == (value < 0 ? '-' : ' '));
    NumberConversion back = convertNumber(text);
    check(back.failure == NumberFailure::none);
    // Seven significant digits are shown.
    check(std::fabs(back.value - value) <= std::fabs(value) * 1e-6f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);

    std::optional<std::string> text = convertText(line);
    if (text) check(text->size() <= line.size());

    NumberConversion number = convertNumber(line);
    if (number.failure == NumberFailure::none) {
        check(std::isfinite(number.value));
        checkNumberText(number.value);
    } else {
        check(number.value == 0);
    }
    return 0;
}
