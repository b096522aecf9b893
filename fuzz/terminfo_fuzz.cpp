// Fuzz target: the compiled terminfo reader and the glyphs built from what
// it reads. Any bytes give an entry or none without reading outside them,
// and every glyph built from the entry is one printable byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "edges/terminfo.h"
#include "screen/renderer.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::optional<LineDrawingStrings> entry =
        parseTerminfoEntry(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entry) return 0;
    TerminalCharset charset;
    charset.localeByte.fill(-1);
    for (int i = 0x20; i < 0x7F; ++i) charset.localeByte[i] = i;
    charset.acsc = entry->acsc;
    charset.enterLineDrawing = entry->smacs;
    charset.leaveLineDrawing = entry->rmacs;
    GlyphSet glyphs = glyphsFor(charset);
    for (const std::string& bytes : glyphs.bytes) {
        check(bytes.size() == 1);
        auto b = static_cast<unsigned char>(bytes[0]);
        check((b >= 0x20 && b < 0x7F) || b >= 0xA0);
    }
    return 0;
}
