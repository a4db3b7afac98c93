/*
 * Turns the bytes of a text field into UTF-8, given the name of their encoding. encodingNamed
 * reduces the name to an enum value, and decodeText switches on it, either mapping single bytes
 * itself or handing over to utf16 and utf32 with the byte order. Input that can't be decoded
 * doesn't stop the work: stray units and leftover bytes come out as U+FFFD. Nothing is kept
 * between calls.
 */
#include "structure/text_encoding.h"

#include "source/utf_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace tav {

namespace {

enum class Encoding { Unknown, Utf8, Ascii, Latin1, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Cp437 };

// Case, hyphens and underscores don't count, so "utf-16le" and "UTF_16LE" both become UTF16LE. An
// empty name means UTF-8, while "UTF-16" without a byte order is Unknown.
Encoding encodingNamed(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c != '-' && c != '_') {
            // toupper is undefined for negative values, which a plain char above 0x7F can have,
            // hence the cast to unsigned char first.
            key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    if (key.empty() || key == "UTF8") {
        return Encoding::Utf8;
    }
    if (key == "ASCII" || key == "USASCII") {
        return Encoding::Ascii;
    }
    if (key == "ISO88591" || key == "LATIN1") {
        return Encoding::Latin1;
    }
    if (key == "UTF16LE") {
        return Encoding::Utf16Le;
    }
    if (key == "UTF16BE") {
        return Encoding::Utf16Be;
    }
    if (key == "UTF32LE") {
        return Encoding::Utf32Le;
    }
    if (key == "UTF32BE") {
        return Encoding::Utf32Be;
    }
    if (key == "CP437" || key == "IBM437") {
        return Encoding::Cp437;
    }
    return Encoding::Unknown;
}

// Indexed by the byte minus 0x80, so the order of the entries is the mapping and must not change.
constexpr std::array<char16_t, 128> CP437_HIGH{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Two bytes of UTF-16 data as one unit. Every unit that is no part of a
// character (a lone surrogate, an odd last byte) reads as U+FFFD, as a
// stray byte of UTF-8 does.
std::string utf16(std::string_view bytes, bool big) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Testing i + 1 leaves an odd last byte out of the units; it is dealt with after the loop.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 41 00 give 0x0041 in little endian and 0x4100 in big endian.
        units.push_back(static_cast<char16_t>(big ? (a << 8) | b : (b << 8) | a));
    }
    std::string out;
    std::size_t at = 0;
    while (at < units.size()) {
        const DecodedCharacter decoded = decodeUtf16(std::u16string_view(units).substr(at));
        const bool whole = decoded.outcome == DecodedCharacter::Outcome::Character;
        appendUtf8(out, whole ? decoded.codePoint : REPLACEMENT_CHARACTER);
        // A bad unit moves on by one only, so a high surrogate followed by a plain letter costs
        // one U+FFFD and the letter is still decoded.
        at += whole ? decoded.length : 1;
    }
    if (bytes.size() % 2 != 0) {
        appendUtf8(out, REPLACEMENT_CHARACTER);
    }
    return out;
}

std::string utf32(std::string_view bytes, bool big) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 < bytes.size(); i += 4) {
        char32_t code = 0;
        for (int k = 0; k < 4; ++k) {
            // The highest byte is taken first: offsets 0 to 3 for big endian, 3 down to 0 for
            // little, so 41 00 00 00 in little endian gives 0x41.
            const auto byte = static_cast<unsigned char>(bytes[i + (big ? k : 3 - k)]);
            code = (code << 8) | byte;
        }
        appendUtf8(out, code);
    }
    // One to three leftover bytes give a single U+FFFD together.
    if (i < bytes.size()) {
        appendUtf8(out, REPLACEMENT_CHARACTER);
    }
    return out;
}

} // namespace

// decodeText reads an unknown name as UTF-8 without complaint, so a caller that wants to report a
// bad name has to ask here.
bool isKnownEncoding(std::string_view name) {
    return encodingNamed(name) != Encoding::Unknown;
}

std::string decodeText(std::string_view bytes, std::string_view name) {
    std::string out;
    switch (encodingNamed(name)) {
    case Encoding::Unknown:
    case Encoding::Utf8:
        return wellFormedUtf8(bytes);
    case Encoding::Ascii:
        for (const char c : bytes) {
            appendUtf8(out, static_cast<unsigned char>(c) < 0x80 ? static_cast<char32_t>(c)
                                                                 : REPLACEMENT_CHARACTER);
        }
        return out;
    case Encoding::Latin1:
        for (const char c : bytes) {
            // Latin-1 bytes equal their code points. Without the cast a signed char such as 0xE9
            // would widen to a huge value.
            appendUtf8(out, static_cast<unsigned char>(c));
        }
        return out;
    case Encoding::Cp437:
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            // The lower half is ASCII and passes through; 0x80 picks entry 0 of the table and 0xFF
            // entry 127.
            appendUtf8(out, byte < 0x80 ? byte : CP437_HIGH[byte - 0x80]);
        }
        return out;
    case Encoding::Utf16Le:
        return utf16(bytes, false);
    case Encoding::Utf16Be:
        return utf16(bytes, true);
    case Encoding::Utf32Le:
        return utf32(bytes, false);
    case Encoding::Utf32Be:
        return utf32(bytes, true);
    }
    // Each enumerator returns inside the switch; this gives the function a result on the path
    // after it.
    return out;
}

} // namespace tav
