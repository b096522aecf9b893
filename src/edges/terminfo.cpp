// Compiled terminfo entries: a header of six 16-bit numbers, the names,
// the booleans, the numbers (16 or 32 bits each), the string offsets and
// the string table; all little-endian. Only the standard strings are read.
#include "edges/terminfo.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "edges/file_edge.h"

namespace {

constexpr int legacyMagic = 0432, wideNumberMagic = 01036;
// Positions of the strings in the standard order.
constexpr int smacsIndex = 25, rmacsIndex = 38, acscIndex = 146, enacsIndex = 155;
// Far beyond any real entry; a larger file is not one.
constexpr std::size_t largestEntry = 1 << 20;
const char* const systemFolders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

int shortAt(std::string_view bytes, std::size_t at)
{
    auto lo = static_cast<unsigned char>(bytes[at]), hi = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
}

std::string withoutPadding(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            std::size_t end = s.find('>', i);
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The string at `index`, empty when the entry lacks it.
std::string stringAt(std::string_view offsets, std::string_view table, int index)
{
    if (static_cast<std::size_t>(index) * 2 + 2 > offsets.size()) return {};
    int offset = shortAt(offsets, static_cast<std::size_t>(index) * 2);
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return {};
    std::string_view rest = table.substr(static_cast<std::size_t>(offset));
    std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return {};
    return withoutPadding(rest.substr(0, end));
}

// Only a plain file is read: a FIFO or a device named as an entry would
// block the start of the program.
std::optional<std::string> readSmallFile(const std::string& path)
{
    const FileEdge disk = systemFiles();
    int fd = -1;
    if (!openPlainFileForReading(disk, path, fd).ok()) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (std::size_t n = 1; n != 0;) {
        if (!readSome(disk, fd, buffer, sizeof buffer, n).ok() || bytes.size() + n > largestEntry) {
            (void)closeFile(disk, fd);
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
    (void)closeFile(disk, fd);
    return bytes;
}

void addFolders(std::vector<std::string>& folders, std::string_view list)
{
    while (true) {
        std::size_t end = list.find(':');
        std::string_view folder = list.substr(0, end);
        if (folder.empty())
            folders.insert(folders.end(), std::begin(systemFolders), std::end(systemFolders));
        else
            folders.emplace_back(folder);
        if (end == std::string_view::npos) return;
        list.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<LineDrawingStrings> parseTerminfoEntry(std::string_view bytes)
{
    if (bytes.size() < 12) return std::nullopt;
    const int magic = shortAt(bytes, 0);
    if (magic != legacyMagic && magic != wideNumberMagic) return std::nullopt;
    const int nameSize = shortAt(bytes, 2), boolCount = shortAt(bytes, 4), numberCount = shortAt(bytes, 6);
    const int stringCount = shortAt(bytes, 8), tableSize = shortAt(bytes, 10);
    if (nameSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) return std::nullopt;
    std::size_t at = 12 + static_cast<std::size_t>(nameSize) + static_cast<std::size_t>(boolCount);
    at += at % 2;  // the numbers start on an even byte
    at += static_cast<std::size_t>(numberCount) * (magic == legacyMagic ? 2 : 4);
    const std::size_t offsetsSize = static_cast<std::size_t>(stringCount) * 2;
    if (at + offsetsSize + static_cast<std::size_t>(tableSize) > bytes.size()) return std::nullopt;
    std::string_view offsets = bytes.substr(at, offsetsSize);
    std::string_view table = bytes.substr(at + offsetsSize, static_cast<std::size_t>(tableSize));
    return LineDrawingStrings{stringAt(offsets, table, acscIndex), stringAt(offsets, table, smacsIndex),
                              stringAt(offsets, table, rmacsIndex), stringAt(offsets, table, enacsIndex)};
}

std::vector<std::string> terminfoFolders()
{
    std::vector<std::string> folders;
    if (const char* own = std::getenv("TERMINFO"); own && *own) folders.emplace_back(own);
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::string(home) + "/.terminfo");
    if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs && *dirs) addFolders(folders, dirs);
    folders.insert(folders.end(), std::begin(systemFolders), std::end(systemFolders));
    return folders;
}

std::optional<LineDrawingStrings> readTerminfoEntry(const std::string& name, const std::vector<std::string>& folders)
{
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) return std::nullopt;
    // Entries sit under their first letter, or under its hexadecimal code.
    static constexpr char hex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name.front());
    const std::string subfolders[] = {std::string(1, name.front()), {hex[first >> 4], hex[first & 15]}};
    for (const std::string& folder : folders) {
        for (const std::string& sub : subfolders) {
            std::optional<std::string> bytes = readSmallFile(folder + "/" + sub + "/" + name);
            if (!bytes) continue;
            if (std::optional<LineDrawingStrings> entry = parseTerminfoEntry(*bytes)) return entry;
        }
    }
    return std::nullopt;
}
