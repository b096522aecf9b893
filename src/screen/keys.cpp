// The key decoder: turns the bytes a terminal sends into keys. The shape of
// a sequence (CSI, SS3, control strings, UTF-8) is found by its grammar; a
// complete sequence is then looked up in one table of {bytes, key} rows,
// built once, whose modifier variants are generated from templates.
//
// Sequences decoded (m is the xterm modifier: 2 Shift, 3 Alt, 5 Ctrl):
//   arrows, Home, End   ESC [ X, ESC O X, ESC [ 1 ; m X, ESC O m X  (X = A B C D H F)
//   F1-F4               ESC O P..S, ESC [ P..S, ESC [ 1 ; m P..S, ESC O m P..S
//   tilde keys          ESC [ n ~, ESC [ n ; m ~; rxvt ESC [ n ^ (Ctrl), ESC [ n $ (Shift)
//                       n = 1 7 Home, 2 Ins, 3 Del, 4 8 End, 5 PgUp, 6 PgDn,
//                       11-15 F1-F5, 17-21 F6-F10, 23 F11, 24 F12
//   Linux console       ESC [ [ A..E (F1-F5)
//   rxvt Ctrl arrows    ESC O d, ESC O c (Ctrl-Left, Ctrl-Right)
//   Shift-Tab           ESC [ Z
//   keypad (appl. mode) ESC O M (Enter), ESC O j..y and ESC O X (* + , - . / 0-9 =)
//   Alt keys            ESC letter, ESC digit, ESC -, ESC =
// ESC followed by any other byte is Escape, and that byte a key of its own.
// Control strings (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC ESC _)
// are dropped whole.
#include "screen/keys.h"

#include <map>
#include <string>

#include "screen/cp437.h"

namespace {

constexpr char esc = ascii::escape;

// Longest sequence waited for; anything longer is dropped as it stands, so
// a stream of garbage cannot make the caller buffer without end.
constexpr std::size_t maxControlSequence = 256;
constexpr std::size_t maxControlString = 4096;

using KeyTable = std::map<std::string, Key, std::less<>>;

// A key with its code for each modifier; 0 where that combination has none.
struct ModifiedCodes {
    uint8_t plain, shift, alt, ctrl;
};

uint8_t codeFor(const ModifiedCodes& codes, int modifier)
{
    switch (modifier) {
    case 2: return codes.shift;
    case 3: return codes.alt;
    case 5: return codes.ctrl;
    default: return 0;
    }
}

void addRow(KeyTable& table, std::string bytes, uint8_t code)
{
    if (code != 0) table.emplace(std::move(bytes), extKey(code));
}

constexpr int modifiers[] = {2, 3, 5};

// Keys sent as a final letter: ESC [ X, ESC O X and the modified forms.
void addLetterKey(KeyTable& table, char final, ModifiedCodes codes)
{
    const std::string csi{esc, '['}, ss3{esc, 'O'};
    addRow(table, csi + final, codes.plain);
    addRow(table, ss3 + final, codes.plain);
    for (int m : modifiers) {
        addRow(table, csi + "1;" + std::to_string(m) + final, codeFor(codes, m));
        addRow(table, ss3 + std::to_string(m) + final, codeFor(codes, m));
    }
}

// Keys sent as a number and a tilde: ESC [ n ~ and the modified forms.
void addTildeKey(KeyTable& table, int number, ModifiedCodes codes)
{
    const std::string base = std::string{esc, '['} + std::to_string(number);
    addRow(table, base + "~", codes.plain);
    addRow(table, base + "^", codes.ctrl);
    addRow(table, base + "$", codes.shift);
    for (int m : modifiers) addRow(table, base + ";" + std::to_string(m) + "~", codeFor(codes, m));
}

ModifiedCodes functionKey(int n)  // n = 1..12
{
    if (n <= 10) {
        auto i = static_cast<uint8_t>(n - 1);
        return {static_cast<uint8_t>(59 + i), static_cast<uint8_t>(84 + i), static_cast<uint8_t>(104 + i),
                static_cast<uint8_t>(94 + i)};
    }
    auto i = static_cast<uint8_t>(n - 11);
    return {static_cast<uint8_t>(133 + i), static_cast<uint8_t>(135 + i), static_cast<uint8_t>(139 + i),
            static_cast<uint8_t>(137 + i)};
}

void addCursorKeys(KeyTable& table)
{
    addLetterKey(table, 'A', {scan::up, 0, 0, 0});
    addLetterKey(table, 'B', {scan::down, 0, 0, 0});
    addLetterKey(table, 'C', {scan::right, 0, 0, scan::ctrlRight});
    addLetterKey(table, 'D', {scan::left, 0, 0, scan::ctrlLeft});
    addLetterKey(table, 'H', {scan::home, 0, 0, scan::ctrlHome});
    addLetterKey(table, 'F', {scan::end, 0, 0, scan::ctrlEnd});
    addRow(table, {esc, 'O', 'd'}, scan::ctrlLeft);
    addRow(table, {esc, 'O', 'c'}, scan::ctrlRight);

    const ModifiedCodes home{scan::home, 0, 0, scan::ctrlHome}, end{scan::end, 0, 0, scan::ctrlEnd};
    addTildeKey(table, 1, home);
    addTildeKey(table, 7, home);
    addTildeKey(table, 4, end);
    addTildeKey(table, 8, end);
    addTildeKey(table, 2, {scan::ins, 0, 0, 0});
    addTildeKey(table, 3, {scan::del, 0, 0, 0});
    addTildeKey(table, 5, {scan::pgUp, 0, 0, scan::ctrlPgUp});
    addTildeKey(table, 6, {scan::pgDn, 0, 0, scan::ctrlPgDn});
    addRow(table, {esc, '[', 'Z'}, scan::shiftTab);
}

void addFunctionKeys(KeyTable& table)
{
    const char letters[] = "PQRS";
    for (int n = 1; n <= 4; ++n) addLetterKey(table, letters[n - 1], functionKey(n));
    const int numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int n = 1; n <= 12; ++n) addTildeKey(table, numbers[n - 1], functionKey(n));
    for (int n = 1; n <= 5; ++n)
        addRow(table, {esc, '[', '[', static_cast<char>('A' + n - 1)}, functionKey(n).plain);
}

// The keypad in application mode sends ESC O and a letter for each key.
void addKeypad(KeyTable& table)
{
    table.emplace(std::string{esc, 'O', 'M'}, charKey('\r'));
    table.emplace(std::string{esc, 'O', 'X'}, charKey('='));
    const std::string keys = "*+,-./0123456789";
    for (std::size_t i = 0; i < keys.size(); ++i)
        table.emplace(std::string{esc, 'O', static_cast<char>('j' + i)}, charKey(static_cast<uint8_t>(keys[i])));
}

// Alt and a key arrive as ESC followed by what the key alone sends; the
// code is the key's scan code on the keyboard row (Shift makes no change).
void addAltKeys(KeyTable& table)
{
    const struct {
        const char* keys;
        uint8_t first;
    } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890-=", 120}};
    for (const auto& row : rows) {
        for (int i = 0; row.keys[i] != 0; ++i) {
            char k = row.keys[i];
            auto code = static_cast<uint8_t>(row.first + i);
            addRow(table, {esc, k}, code);
            if (k >= 'a' && k <= 'z') addRow(table, {esc, static_cast<char>(k - 'a' + 'A')}, code);
        }
    }
}

const KeyTable& keyTable()
{
    static const KeyTable table = [] {
        KeyTable t;
        addCursorKeys(t);
        addFunctionKeys(t);
        addKeypad(t);
        addAltKeys(t);
        return t;
    }();
    return table;
}

uint8_t byteAt(std::string_view bytes, std::size_t i) { return static_cast<uint8_t>(bytes[i]); }

Decoded keyOf(Key key, std::size_t used) { return {DecodeStatus::key, key, used}; }
Decoded drop(std::size_t used) { return {DecodeStatus::noMatch, {}, used}; }
Decoded needMore() { return {DecodeStatus::needMore, {}, 0}; }

// A sequence that ran out of bytes: wait, or drop what there is.
Decoded unfinished(std::string_view bytes, bool moreMayCome, std::size_t limit)
{
    if (moreMayCome && bytes.size() < limit) return needMore();
    return drop(bytes.size());
}

// The complete sequence bytes[0, length) as a key from the table, or dropped.
Decoded lookUp(std::string_view bytes, std::size_t length)
{
    const KeyTable& table = keyTable();
    auto it = table.find(bytes.substr(0, length));
    return it != table.end() ? keyOf(it->second, length) : drop(length);
}

// ESC and one more byte: an Alt key when the table has one, else Escape
// alone, and the byte after it is decoded as a key of its own.
Decoded altKeyOrEscape(std::string_view bytes)
{
    const KeyTable& table = keyTable();
    auto it = table.find(bytes.substr(0, 2));
    return it != table.end() ? keyOf(it->second, 2) : keyOf(charKey(esc), 1);
}

// Skips the bytes from `i` on that lie in lo..hi.
std::size_t skipBytes(std::string_view bytes, std::size_t i, uint8_t lo, uint8_t hi)
{
    while (i < bytes.size() && byteAt(bytes, i) >= lo && byteAt(bytes, i) <= hi) ++i;
    return i;
}

// The final byte of a sequence at `i`, after its parameters.
Decoded decodeFinalByte(std::string_view bytes, std::size_t i, bool moreMayCome)
{
    if (i == bytes.size()) return unfinished(bytes, moreMayCome, maxControlSequence);
    uint8_t final = byteAt(bytes, i);
    if (final < 0x40 || final > 0x7e) return drop(i);
    return lookUp(bytes, i + 1);
}

// ESC [ parameters intermediates final. A byte outside the grammar ends
// the sequence before it: what came so far is dropped and that byte is
// decoded on its own. ESC [ alone at the end of the input is Escape and "[".
Decoded decodeControlSequence(std::string_view bytes, bool moreMayCome)
{
    if (bytes.size() == 2 && !moreMayCome) return altKeyOrEscape(bytes);
    std::size_t parametersEnd = skipBytes(bytes, 2, 0x30, 0x3f);
    return decodeFinalByte(bytes, skipBytes(bytes, parametersEnd, 0x20, 0x2f), moreMayCome);
}

// ESC [ [ X, the Linux console's F1 to F5.
Decoded decodeLinuxFunctionKey(std::string_view bytes, bool moreMayCome)
{
    if (bytes.size() < 4) return unfinished(bytes, moreMayCome, 4);
    uint8_t final = byteAt(bytes, 3);
    if (final < 0x40 || final > 0x7e) return drop(3);
    return lookUp(bytes, 4);
}

// ESC O, optional parameter digits, final. Alone at the end of the input
// it is Alt-O.
Decoded decodeSingleShift(std::string_view bytes, bool moreMayCome)
{
    if (bytes.size() == 2 && !moreMayCome) return altKeyOrEscape(bytes);
    return decodeFinalByte(bytes, skipBytes(bytes, 2, 0x30, 0x3f), moreMayCome);
}

// OSC, DCS, SOS, PM and APC strings (terminal replies), dropped whole up to
// BEL or ESC \. Another ESC ends the string before it. Alone at the end of
// the input, ESC P and ESC X are Alt-P and Alt-X; the others are Escape and
// their second byte.
Decoded decodeControlString(std::string_view bytes, bool moreMayCome)
{
    if (bytes.size() == 2 && !moreMayCome) return altKeyOrEscape(bytes);
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        if (byteAt(bytes, i) == ascii::bell) return drop(i + 1);
        if (byteAt(bytes, i) != esc) continue;
        if (i + 1 == bytes.size()) return unfinished(bytes, moreMayCome, maxControlString);
        return drop(byteAt(bytes, i + 1) == '\\' ? i + 2 : i);
    }
    return unfinished(bytes, moreMayCome, maxControlString);
}

std::size_t utf8Length(uint8_t lead)
{
    if (lead >= 0xc0 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf7) return 4;
    return 0;  // a continuation byte or no lead at all
}

// One UTF-8 character starting at bytes[0] (a byte of 0x80 or more), as
// its code page 437 character, or the plain letter of a letter with a mark
// that code page 437 lacks. Overlong forms, surrogates and code points past
// U+10FFFF are dropped whole; so is any other character it lacks.
Decoded decodeUtf8(std::string_view bytes, bool moreMayCome)
{
    std::size_t length = utf8Length(byteAt(bytes, 0));
    if (length == 0) return drop(1);
    char32_t cp = byteAt(bytes, 0) & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return unfinished(bytes, moreMayCome, length);
        if ((byteAt(bytes, i) & 0xc0) != 0x80) return drop(i);
        cp = (cp << 6) | (byteAt(bytes, i) & 0x3f);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = cp >= smallest[length] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
    if (!valid) return drop(length);
    std::optional<uint8_t> ch = cp437FromCodePoint(cp);
    if (ch) return keyOf(charKey(*ch), length);
    // A letter code page 437 lacks (Í, Ł) comes as its plain letter.
    if (const std::optional<char> letter = plainLetterOf(cp)) return keyOf(charKey(static_cast<uint8_t>(*letter)), length);
    return drop(length);
}

// ESC and what follows it.
Decoded decodeEscape(std::string_view bytes, bool moreMayCome)
{
    if (bytes.size() == 1) return moreMayCome ? needMore() : keyOf(charKey(esc), 1);
    uint8_t next = byteAt(bytes, 1);
    switch (next) {
    case esc: return keyOf(charKey(esc), 1);
    case '[':
        if (bytes.size() > 2 && bytes[2] == '[') return decodeLinuxFunctionKey(bytes, moreMayCome);
        return decodeControlSequence(bytes, moreMayCome);
    case 'O': return decodeSingleShift(bytes, moreMayCome);
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_': return decodeControlString(bytes, moreMayCome);
    default: return altKeyOrEscape(bytes);
    }
}

}  // namespace

Decoded decodeKey(std::string_view bytes, bool moreMayCome)
{
    if (bytes.empty()) return needMore();
    uint8_t first = byteAt(bytes, 0);
    if (first == esc) return decodeEscape(bytes, moreMayCome);
    if (first == 0x00) return keyOf(extKey(scan::ctrl2), 1);
    if (first == ascii::del || first == ascii::backspace) return keyOf(charKey(ascii::backspace), 1);
    if (first < 0x80) return keyOf(charKey(first), 1);
    return decodeUtf8(bytes, moreMayCome);
}
