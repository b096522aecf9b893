// Fuzz target: the printed form of every record of a message file. Whatever
// the bytes, the page has exactly the markup of the same form filled with
// plain letters (nothing of the record adds or removes a tag), and its
// groups hold no blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "printout/radiogram_form.h"
#include "printout/radiogram_page.h"
#include "reading/message_reader.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

std::size_t tags(const std::string& page)
{
    std::size_t count = 0;
    for (const char ch : page) count += ch == '<' ? 1 : 0;
    return count;
}

// The same boxes, each text replaced by a letter.
RadiogramForm plainOf(RadiogramForm form)
{
    for (std::string* box : {&form.number, &form.precedence, &form.handling, &form.station, &form.check, &form.place,
                             &form.time, &form.date, &form.phone, &form.signature})
        *box = "X";
    for (std::vector<std::string>* lines :
         {&form.addressee, &form.addressNotes, &form.groups, &form.returnLines, &form.closingNotes})
        for (std::string& line : *lines) line = "X";
    return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const MessageFileView view = readMessageFile(bytes);
    for (const FileRecord& record : view.records) {
        const RadiogramForm form = formOfRecord(record);
        for (const std::string& group : form.groups) check(!group.empty() && group.find(' ') == std::string::npos);
        check(tags(radiogramPage(form)) == tags(radiogramPage(plainOf(form))));
    }
    return 0;
}
