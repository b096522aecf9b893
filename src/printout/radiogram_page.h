// The radiogram form as one self-contained HTML page that prints on one A4
// or Letter sheet: no script, no style or font from elsewhere, no request
// of any kind (its Content-Security-Policy forbids all but its own inline
// style). Every text of the record is escaped: nothing in it can add
// markup. Pure: the form's boxes in, the page's bytes out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "printout/radiogram_form.h"

// Five groups a row on the form.
inline constexpr std::size_t groupsPerRow = 5;

// The rows of the text grid: the form's five (25 groups) at least, more for
// a longer text.
[[nodiscard]] std::size_t gridRows(std::size_t groups);

// Bytes of a message file as HTML text, UTF-8: "&", "<", ">", '"' and "'"
// as entities, control characters as U+FFFD, the replacement character.
// A text that is well-formed UTF-8 (as a board's readers write it) is read
// as such; any other byte above 127 is the code page 437 character the
// program's console gives it.
[[nodiscard]] std::string htmlText(std::string_view bytes);

[[nodiscard]] std::string radiogramPage(const RadiogramForm& form);
