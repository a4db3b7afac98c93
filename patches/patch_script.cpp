#include "patches/patch_script.h"

#include "core/edit_buffer.h"
#include "input/input_parser.h"
#include "patches/script_words.h"
#include "settings/settings.h"
#include "source/terminal_text.h"
#include "source/utf_text.h"

#include <algorithm>
#include <charconv>

namespace tav {
namespace {

// Write lines keep their bytes' text within this many characters, well
// inside the input box's 255.
constexpr std::size_t LONGEST_BYTES_TEXT = 240;
// A stretch of one byte this long goes out as one fill line.
constexpr Size SHORTEST_FILL = 16;
constexpr Size READ_PIECE = Size{1} << 20;

// 0x and the value's upper-case hex digits. By hand rather than through
// snprintf: a difference script of a million lines spends most of its time
// here.
void appendHex(std::string& text, std::uint64_t value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    char digits[18];
    char* end = digits + sizeof digits;
    char* first = end;
    do {
        *--first = DIGITS[value & 0xF];
        value >>= 4;
    } while (value != 0);
    *--first = 'x';
    *--first = '0';
    text.append(first, end);
}

void appendSelect(std::string& text, Address address, Size length) {
    text += "select ";
    appendHex(text, address);
    text += ' ';
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, length);
    text.append(digits, written.ptr);
    text += '\n';
}

// The next token for bytes[0, available): how many bytes it stands for.
Size appendToken(std::string& text, const Byte* bytes, Size available) {
    const Size group = std::min<Size>(available, 8);
    Size used = group;
    while (used > 0 && bytes[used - 1] == 0) {
        --used;
    }
    if (used == 0) {
        text += '0';
        return 1;
    }
    std::uint64_t value = 0;
    for (Size i = used; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    appendHex(text, value);
    return used;
}

InputPattern patternOf(std::string_view input) {
    return parseInput(utf8ToUtf16(input, input.size()));
}

} // namespace

namespace {

// The tokens for the bytes from at on, up to the text limit, the pattern's
// capacity or (with fills) the next stretch worth a fill line: how many
// bytes they stand for.
Size appendTokens(const Byte* bytes, Size length, bool fills, std::string& tokens) {
    Size count = 0;
    while (count < length && tokens.size() < LONGEST_BYTES_TEXT - 20 && count + 8 <= patternCapacity) {
        Size run = 1;
        while (fills && count + run < length && run < SHORTEST_FILL && bytes[count + run] == bytes[count]) {
            ++run;
        }
        if (fills && run >= SHORTEST_FILL) {
            break;
        }
        if (!tokens.empty()) {
            tokens += ' ';
        }
        count += appendToken(tokens, bytes + count, length - count);
    }
    return count;
}

} // namespace

void appendScriptLines(Address address, const Byte* bytes, Size length, std::string& text) {
    Size at = 0;
    while (at < length) {
        Size same = 1;
        while (at + same < length && bytes[at + same] == bytes[at]) {
            ++same;
        }
        if (same >= SHORTEST_FILL) {
            appendSelect(text, address + at, same);
            text += "fill ";
            appendHex(text, bytes[at]);
            text += '\n';
            at += same;
            continue;
        }
        std::string tokens;
        const Size count = appendTokens(bytes + at, length - at, true, tokens);
        appendSelect(text, address + at, count);
        text += "write ";
        text += tokens;
        text += '\n';
        at += count;
    }
}

void appendInsertLines(Address address, const Byte* bytes, Size length, std::string& text) {
    for (Size at = 0; at < length;) {
        std::string tokens;
        const Size count = appendTokens(bytes + at, length - at, false, tokens);
        appendSelect(text, address + at, 0);
        text += "insert ";
        text += tokens;
        text += '\n';
        at += count;
    }
}

void appendDeleteLines(Address address, Size length, std::string& text) {
    appendSelect(text, address, length);
    text += "delete\n";
}

namespace {

using LineAppender = void (*)(Address address, const Byte* bytes, Size length, std::string& text);

// The lines (appendLines': written or inserted) for length bytes at offset,
// which buffer shows at origin + offset, read a piece at a time.
void appendReadLines(const EditBuffer& buffer, Address origin, Address offset, Size length, std::string& text,
                     LineAppender appendLines = appendScriptLines) {
    std::vector<Byte> data;
    for (Size done = 0; done < length;) {
        const Size piece = std::min(length - done, READ_PIECE);
        data.resize(static_cast<std::size_t>(piece));
        const Size got = buffer.read(origin + offset + done, piece, data.data());
        appendLines(offset + done, data.data(), got, text);
        done += piece;
    }
}

// The fill line's tokens for a fill that shows from its byte skip on: its
// pattern turned to start there. Empty when they would not fit on a line.
std::string fillTokens(const Patch& fill, Size skip) {
    const Size period = fill.bytes.size();
    std::vector<Byte> turned(static_cast<std::size_t>(period));
    fill.copyBytes(skip, period, turned.data());
    std::string tokens;
    for (Size at = 0; at < period && tokens.size() <= LONGEST_BYTES_TEXT;) {
        if (!tokens.empty()) {
            tokens += ' ';
        }
        at += appendToken(tokens, turned.data() + at, period - at);
    }
    return tokens.size() <= LONGEST_BYTES_TEXT ? tokens : std::string();
}

// The comment line a script starts with. Escaped, a newline in the name
// cannot end the comment and become a command.
std::string scriptHeader(const EditBuffer& buffer) {
    return "# Tav patches of " + escapedForTerminal(buffer.displayName(true), Backslash::Escaped) + "\n";
}

// The write and fill lines for range, read where buffer shows it.
void appendRangeLines(const EditBuffer& buffer, const OffsetRange& range, std::string& text) {
    const Address origin = range.shown - range.address;
    // Where a fill shows it goes out as one select and fill pair, however
    // long it is: its bytes written out would be a script larger than the
    // stretch. Everything else is read and written as bytes.
    Size plainFrom = 0;
    buffer.forEachShownPatch(
        origin + range.address, range.length, [&](Size position, const Patch& patch, Size skip, Size count) {
            if (!patch.repeats() || count < SHORTEST_FILL) {
                return true;
            }
            const std::string tokens = fillTokens(patch, skip);
            if (tokens.empty()) {
                return true;
            }
            appendReadLines(buffer, origin, range.address + plainFrom, position - plainFrom, text);
            appendSelect(text, range.address + position, count);
            text += "fill ";
            text += tokens;
            text += '\n';
            plainFrom = position + count;
            return true;
        });
    appendReadLines(buffer, origin, range.address + plainFrom, range.length - plainFrom, text);
}

} // namespace

std::string encodeScript(const EditBuffer& buffer, const std::vector<OffsetRange>& ranges) {
    std::string text = scriptHeader(buffer);
    for (const OffsetRange& range : ranges) {
        appendRangeLines(buffer, range, text);
    }
    return text;
}

std::string encodeMovedScript(const EditBuffer& buffer) {
    std::string text = scriptHeader(buffer);
    const Address origin = buffer.baseAddress;
    // After the lines so far the replay holds the buffer's bytes up to the
    // stretch's position and the file's bytes from cursor on.
    Size cursor = 0;
    buffer.forEachStretch([&](Size position, Address offset, Size count, bool fromSource) {
        if (!fromSource || offset < cursor) {
            // Bytes the file does not hold here go in as bytes (a file's
            // stretches only ever show in their own order, so a stretch
            // from before the cursor comes in as bytes too).
            appendReadLines(buffer, origin, position, count, text, appendInsertLines);
            return;
        }
        if (offset > cursor) {
            appendDeleteLines(position, offset - cursor, text);
        }
        // What the patches show over the file's bytes, touching stretches
        // as one range.
        Size from = 0;
        Size to = 0;
        buffer.forEachShownPatch(origin + position, count, [&](Size at, const Patch&, Size, Size shown) {
            if (at > to) {
                if (to > from) {
                    appendRangeLines(buffer, {position + from, to - from, origin + position + from}, text);
                }
                from = at;
            }
            to = at + shown;
            return true;
        });
        if (to > from) {
            appendRangeLines(buffer, {position + from, to - from, origin + position + from}, text);
        }
        cursor = offset + count;
    });
    if (const Size fileLength = buffer.sourceLength(); cursor < fileLength) {
        appendDeleteLines(buffer.size, fileLength - cursor, text);
    }
    return text;
}

std::optional<std::vector<ScriptEdit>> decodeScript(std::string_view text, std::string& error) {
    std::vector<ScriptEdit> edits;
    Address selectionStart = 0;
    Size selectionLength = 1;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        error = "Line " + std::to_string(lineNumber) + ": " + reason;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        const auto newline = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::string_view rest;
        const std::string_view word = firstWord(line, rest);
        if (word == "select") {
            std::string_view lengthText;
            const std::string_view addressText = firstWord(rest, lengthText);
            if (addressText.empty() || lengthText.find_first_of(" \t") != std::string_view::npos) {
                return fail("select needs ADDRESS [LENGTH], each one number.");
            }
            const auto address = wholeNumber(addressText);
            const auto length =
                lengthText.empty() ? std::optional<std::uint64_t>(1) : wholeNumber(lengthText);
            if (!address) {
                return fail("select: " + notAWholeNumber("ADDRESS", addressText) + ".");
            }
            if (!length) {
                return fail("select: " + notAWholeNumber("LENGTH", lengthText) + ".");
            }
            if (!fitsInAddressSpace(*address, *length)) {
                return fail("select: " + std::to_string(*length) + " bytes from " + std::string(addressText) +
                            " pass the end of the 64-bit address space.");
            }
            selectionStart = *address;
            selectionLength = *length;
        } else if (word == "write" || word == "fill") {
            const InputPattern pattern = patternOf(rest);
            if (pattern.empty()) {
                return fail(std::string(word) + " needs bytes.");
            }
            ScriptEdit edit;
            edit.address = selectionStart;
            edit.bytes.assign(pattern.bytes.begin(),
                              pattern.bytes.begin() + static_cast<std::ptrdiff_t>(pattern.count));
            edit.length = word == "write" ? pattern.count : selectionLength;
            if (edit.length < edit.bytes.size()) {
                edit.bytes.resize(static_cast<std::size_t>(edit.length));
            }
            if (!fitsInAddressSpace(edit.address, edit.length)) {
                return fail(std::string(word) + ": its " + std::to_string(edit.length) +
                            " bytes pass the end of the 64-bit address space.");
            }
            edits.push_back(std::move(edit));
        } else if (word == "insert") {
            const InputPattern pattern = patternOf(rest);
            if (pattern.empty()) {
                return fail("insert needs bytes.");
            }
            ScriptEdit edit;
            edit.kind = EditKind::Insert;
            edit.address = selectionStart;
            edit.bytes.assign(pattern.bytes.begin(),
                              pattern.bytes.begin() + static_cast<std::ptrdiff_t>(pattern.count));
            edit.length = pattern.count;
            if (!fitsInAddressSpace(edit.address, edit.length)) {
                return fail("insert: its " + std::to_string(edit.length) +
                            " bytes pass the end of the 64-bit address space.");
            }
            // As in the batch mode, the inserted bytes become the selection.
            selectionLength = edit.length;
            edits.push_back(std::move(edit));
        } else if (word == "delete") {
            if (!trimmed(rest).empty()) {
                return fail("delete takes no argument; select the bytes to delete before it.");
            }
            ScriptEdit edit;
            edit.kind = EditKind::Delete;
            edit.address = selectionStart;
            edit.length = selectionLength;
            edits.push_back(std::move(edit));
            // As in the batch mode, a selection deleted whole becomes the
            // one byte at its place.
            if (selectionLength > 0) {
                selectionLength = 1;
            }
        } else {
            return fail("only select, write, fill, insert and delete lines can be imported, not '" +
                        std::string(word) + "'.");
        }
    }
    return edits;
}

} // namespace tav
