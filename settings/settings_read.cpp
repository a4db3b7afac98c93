#include "settings/settings.h"
#include "source/descriptor.h"
#include "source/utf_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

namespace tav {

namespace {

// The file is read in pieces of at most this many bytes (a 512-byte line
// buffer less its terminator). The rest of a longer line arrives as the
// next piece and is treated as a line of its own, except for the two texts,
// whose pieces are joined so that a long path or input comes back whole.
constexpr std::size_t PIECE_CAPACITY = 511;
// A joined text line beyond this is not kept (the path limit is far below it).
constexpr std::size_t JOINED_TEXT_CAPACITY = 4 * PATH_CAPACITY;

// What a line's value is read into: a number field of the record, or one
// of the four values with their own reading.
enum class Key {
    Number,
    BackColors,
    TextColors,
    LastInput,
    LastFile,
};

struct KeyName {
    std::string_view text;
    Key key;
    // The field a Number key fills; null for the other keys.
    std::int32_t Settings::*field = nullptr;
};

// The first key found in a line's key part wins, in this order.
constexpr KeyName keyNames[] = {
    {"Rotate Screen", Key::Number, &Settings::rotateScreen},
    {"Exit on Close", Key::Number, &Settings::exitOnClose},
    {"Draw Gradient", Key::Number, &Settings::drawGradient},
    {"Show Grid", Key::Number, &Settings::showGrid},
    {"Show Offset", Key::Number, &Settings::showOffset},
    {"Show Bytes", Key::Number, &Settings::showBytes},
    {"Show Chars", Key::Number, &Settings::showChars},
    {"Show Diffs", Key::Number, &Settings::showDiffs},
    {"Show Input", Key::Number, &Settings::showInput},
    {"Zoom In", Key::Number, &Settings::zoomIn},
    {"View Mode", Key::Number, &Settings::viewMode},
    {"Offset Size", Key::Number, &Settings::offsetSize},
    {"Word Size", Key::Number, &Settings::wordSize},
    {"Base Number", Key::Number, &Settings::baseNumber},
    {"Back Colors", Key::BackColors},
    {"Text Colors", Key::TextColors},
    {"Last Input", Key::LastInput},
    {"Last File", Key::LastFile},
    {"Total Runs", Key::Number, &Settings::totalRuns},
};

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Moves position past white space and one sign; true when the sign is '-'.
bool skipSpaceAndSign(std::string_view text, std::size_t& position) {
    while (position < text.size() && isWhiteSpace(text[position])) {
        ++position;
    }
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        return text[position++] == '-';
    }
    return false;
}

// The leading decimal integer as atoi reads it: white space, a sign, digits;
// no digits gives 0. A number past the 64-bit range stops at its limit, and
// the low 32 bits are kept, so a field written unsigned ("4294967295")
// comes back as the same bits (-1).
std::int32_t leadingInteger(std::string_view text) {
    std::size_t position = 0;
    const bool negative = skipSpaceAndSign(text, position);
    constexpr std::uint64_t limit = std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        const auto digit = static_cast<std::uint64_t>(text[position] - '0');
        magnitude = magnitude > (limit + 1 - digit) / 10 ? limit + 1 : magnitude * 10 + digit;
    }
    std::uint64_t bits = 0;
    if (negative) {
        bits = magnitude > limit ? limit + 1 : 0 - magnitude;
    } else {
        bits = magnitude > limit ? limit : magnitude;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// One "%X" conversion at text[position]: white space, a sign, an optional
// 0x, hex digits. False (position unchanged) when no hex digit follows. A
// value past 32 bits stops at 0xFFFFFFFF.
bool readHexNumber(std::string_view text, std::size_t& position, std::uint32_t& value) {
    std::size_t cursor = position;
    const bool negative = skipSpaceAndSign(text, cursor);
    if (cursor + 2 < text.size() && text[cursor] == '0' &&
        (text[cursor + 1] == 'x' || text[cursor + 1] == 'X') && hexDigitValue(text[cursor + 2]) >= 0) {
        cursor += 2;
    }
    if (cursor >= text.size() || hexDigitValue(text[cursor]) < 0) {
        return false;
    }
    std::uint64_t number = 0;
    for (; cursor < text.size() && hexDigitValue(text[cursor]) >= 0; ++cursor) {
        number = number * 16 + static_cast<std::uint64_t>(hexDigitValue(text[cursor]));
        if (number > 0xFFFFFFFF) {
            number = 0x100000000;
        }
    }
    auto result = static_cast<std::uint32_t>(number > 0xFFFFFFFF ? 0xFFFFFFFF : number);
    value = negative ? 0 - result : result;
    position = cursor;
    return true;
}

// Up to seven numbers into slots 0 to 6; the first text that is not a
// number ends the line, and that slot and the later ones keep their values.
void readColors(std::string_view text, std::array<ColorRef, COLOR_SLOT_COUNT>& colors) {
    std::size_t position = 0;
    for (auto& color : colors) {
        std::uint32_t value = 0;
        if (!readHexNumber(text, position, value)) {
            return;
        }
        color = value;
    }
}

// The line as the parser sees it: up to its first terminator or line feed.
std::string_view lineText(std::string_view piece) {
    const std::size_t end = piece.find_first_of(std::string_view("\0\n", 2));
    return end == std::string_view::npos ? piece : piece.substr(0, end);
}

struct LineParts {
    std::string_view keyPart;
    std::string_view value;
};

// The key part is the text before the first "=", the value the text after
// it less exactly one space. Without "=" the whole line is the key part.
LineParts splitLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return {line, {}};
    }
    std::string_view value = line.substr(equals + 1);
    if (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    return {line.substr(0, equals), value};
}

const KeyName* findKey(std::string_view keyPart) {
    for (const KeyName& name : keyNames) {
        if (keyPart.find(name.text) != std::string_view::npos) {
            return &name;
        }
    }
    return nullptr;
}

class PieceReader {
public:
    explicit PieceReader(std::FILE* file) : file_(file) {}

    // The next piece: through its line feed, or PIECE_CAPACITY bytes, or the
    // rest of the file. False at the end of the file.
    bool next(std::string& piece) {
        piece.clear();
        int c = 0;
        while (piece.size() < PIECE_CAPACITY && (c = getc_unlocked(file_)) != EOF) {
            piece.push_back(static_cast<char>(c));
            if (c == '\n') {
                return true;
            }
        }
        return !piece.empty();
    }

    // True when piece, as next returned it, was cut before its line's end.
    [[nodiscard]] static bool continues(const std::string& piece) {
        return piece.size() == PIECE_CAPACITY && piece.back() != '\n';
    }

private:
    std::FILE* file_;
};

// Appends the rest of a cut line to line, keeping at most JOINED_TEXT_CAPACITY bytes.
void joinRestOfLine(PieceReader& reader, std::string& line) {
    std::string piece;
    bool more = PieceReader::continues(line);
    while (more && reader.next(piece)) {
        if (line.size() < JOINED_TEXT_CAPACITY) {
            line.append(piece, 0, JOINED_TEXT_CAPACITY - line.size());
        }
        more = PieceReader::continues(piece);
    }
}

void applyLine(PieceReader& reader, std::string& piece, Settings& settings, SettingsTexts& texts) {
    const KeyName* name = findKey(splitLine(lineText(piece)).keyPart);
    if (name == nullptr) {
        return;
    }
    if (name->key == Key::LastInput || name->key == Key::LastFile) {
        joinRestOfLine(reader, piece);
    }
    const std::string_view value = splitLine(lineText(piece)).value;
    switch (name->key) {
    case Key::BackColors:
        readColors(value, settings.backColors);
        return;
    case Key::TextColors:
        readColors(value, settings.textColors);
        return;
    case Key::LastInput:
        texts.lastInput = utf8ToUtf16(value, LAST_INPUT_CAPACITY);
        return;
    case Key::LastFile:
        // A path too long for Linux is refused whole rather than cut.
        if (value.size() <= PATH_CAPACITY) {
            texts.lastFilePath = std::string(value);
        }
        return;
    case Key::Number:
        settings.*(name->field) = leadingInteger(value);
        return;
    }
}

// Opens path for reading only when it is a regular file: a folder or a
// device would read as an empty file and pin the settings to a place they
// can never be written back to; a pipe would block the start.
std::FILE* openRegularFile(const std::string& path) {
    Descriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!descriptor.valid()) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor.get(), "r");
    if (file != nullptr) {
        (void)descriptor.release(); // the stream closes it now
    }
    return file;
}

} // namespace

bool readSettings(const std::string& path, Settings& settings, SettingsTexts& texts) {
    std::FILE* file = openRegularFile(path);
    if (file == nullptr) {
        return false;
    }
    PieceReader reader(file);
    std::string piece;
    while (reader.next(piece)) {
        applyLine(reader, piece, settings, texts);
    }
    std::fclose(file);
    normaliseSettings(settings);
    return true;
}

} // namespace tav
