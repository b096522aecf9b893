// Shared by the soak, fault, hostile-input, message-store, check and
// output tests: a header form that allows saving, the form and the text
// typed in, a save from the preview, a save that
// does not fit under a file size limit, and the message file read back as
// records.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "flows.h"
#include "harness.h"

namespace e2e {

// Menu entry 1 with a zip code (a record without one is refused), back to
// the menu.
inline void fillHeaderForm(Session& s)
{
    s.type("1\r");
    ASSERT_TRUE(s.waitForRow(3, "To element:")) << s.screenDump();
    s.type("MR JOHN DOE\r1 MAIN ST\rANYTOWN\rOH\r02134\r\r\r\rJANE\r\r\r\r\r\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
}

// Menu entry 1 with the 14 fields typed in order, back to the menu.
inline void enterHeaderFields(Session& s, std::initializer_list<std::string_view> fields)
{
    s.type("1\r");
    ASSERT_TRUE(s.waitForRow(3, "To element:")) << s.screenDump();
    for (std::string_view field : fields) s.type(std::string(field) + "\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
}

// Menu entry 2, `text` typed from the first row, Ctrl-Q back to the menu.
inline void enterText(Session& s, std::string_view text)
{
    ASSERT_NO_FATAL_FAILURE(openEditor(s));
    s.type(text);
    s.type(keys::ctrl('q'));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
}

// Menu entry 3 and S; back at the menu once the record is written.
inline void saveMessage(Session& s)
{
    s.type("3\r");
    ASSERT_TRUE(s.waitForText("(S)ave to disk file")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
}

// Through the setup under a file size limit of `limit` bytes
// (setrlimit(RLIMIT_FSIZE) in the child: a write past it gets EFBIG), then
// a save, up to its "Disk full" report.
inline void saveUnderFileSizeLimit(Session& s, std::size_t limit)
{
    SessionOptions options;
    options.program = "/usr/bin/prlimit";
    options.args = {"--fsize=" + std::to_string(limit), TARVO_BINARY};
    ASSERT_NO_FATAL_FAILURE(reachMenu(s, {}, options));
    ASSERT_NO_FATAL_FAILURE(fillHeaderForm(s));
    s.type("3\r");
    ASSERT_TRUE(s.waitForText("(S)ave to disk file")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("Disk full in module TARVO11  at address")) << s.screenDump();
}

// The file's lines, each ended by CR LF; a byte after the last line end
// makes the file malformed (the result is then empty with `ok` false).
struct FileRecords {
    bool ok = true;
    std::string problem;
    std::vector<std::vector<std::string>> records;  // "ST " ... "/EX"
    int logOffLines = 0;
};

inline FileRecords readRecords(std::string_view bytes)
{
    FileRecords out;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string_view::npos; start = end + 2)
        lines.emplace_back(bytes.substr(start, end - start));
    if (start != bytes.size()) return {false, "bytes after the last line end", {}, 0};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "B") {
            ++out.logOffLines;
            continue;
        }
        if (!lines[i].starts_with("ST ")) return {false, "line " + std::to_string(i + 1) + " starts no record", {}, 0};
        std::vector<std::string> record;
        while (i < lines.size() && lines[i] != "/EX") record.push_back(lines[i++]);
        if (i == lines.size()) return {false, "the last record has no /EX", {}, 0};
        record.push_back(lines[i]);
        out.records.push_back(std::move(record));
    }
    return out;
}

}  // namespace e2e
