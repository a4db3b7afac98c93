#include "analysis/copy_as.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace tav {

namespace {

constexpr std::size_t ARRAY_BYTES_PER_LINE = 12;
constexpr char UPPER_DIGITS[] = "0123456789ABCDEF";

// "0x7F, 0x45, ..." twelve to a line, each line indented by four spaces and
// ended by a line break; the last byte has no comma after it.
void appendArrayItems(std::string& text, const Byte* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i % ARRAY_BYTES_PER_LINE == 0) {
            text += "    ";
        }
        text += "0x";
        text += UPPER_DIGITS[bytes[i] >> 4];
        text += UPPER_DIGITS[bytes[i] & 0xF];
        if (i + 1 < count) {
            text += ',';
        }
        text += (i + 1 == count || (i + 1) % ARRAY_BYTES_PER_LINE == 0) ? '\n' : ' ';
    }
}

std::string pythonText(const Byte* bytes, std::size_t count) {
    std::string text = "b\"";
    text.reserve(4 * count + 3);
    for (std::size_t i = 0; i < count; ++i) {
        const Byte byte = bytes[i];
        // Printable ASCII as itself, but for the quote and the backslash,
        // which would end or escape; every other byte as \xNN.
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += "0123456789abcdef"[byte >> 4];
            text += "0123456789abcdef"[byte & 0xF];
        }
    }
    text += '"';
    return text;
}

std::string base64Text(const Byte* bytes, std::size_t count) {
    std::string text;
    // OpenSSL encodes an int's worth at a time; whole groups of three bytes
    // keep the pieces joining without padding between them.
    constexpr std::size_t PIECE = 3 * (std::size_t{1} << 28);
    text.reserve((count + 2) / 3 * 4);
    while (count > 0) {
        const std::size_t piece = std::min(count, PIECE);
        std::string encoded((piece + 2) / 3 * 4 + 1, '\0');
        const int written =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), bytes, static_cast<int>(piece));
        encoded.resize(static_cast<std::size_t>(written));
        text += encoded;
        bytes += piece;
        count -= piece;
    }
    return text;
}

std::string hexText(const Byte* bytes, std::size_t count) {
    std::string text(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = UPPER_DIGITS[bytes[i] >> 4];
        text[2 * i + 1] = UPPER_DIGITS[bytes[i] & 0xF];
    }
    return text;
}

std::string arrayText(CopyFormat format, const Byte* bytes, std::size_t count) {
    std::string text;
    text.reserve(6 * count + 64);
    const std::string length = std::to_string(count);
    switch (format) {
    case CopyFormat::C:
        text = "unsigned char data[" + length + "] = {\n";
        appendArrayItems(text, bytes, count);
        text += "};\n";
        break;
    case CopyFormat::Go:
        text = "var data = []byte{\n";
        appendArrayItems(text, bytes, count);
        // Go wants a comma after the last item of a list that ends a line.
        if (count > 0) {
            text.pop_back(); // the line's end, put back after the comma
            text += ",\n";
        }
        text += "}\n";
        break;
    default:
        text = "let data: [u8; " + length + "] = [\n";
        appendArrayItems(text, bytes, count);
        text += "];\n";
        break;
    }
    return text;
}

} // namespace

std::optional<CopyFormat> copyFormatNamed(std::string_view word) {
    for (const CopyFormatInfo& info : COPY_FORMATS) {
        if (info.word == word) {
            return info.format;
        }
    }
    return std::nullopt;
}

std::optional<std::string> copyAsText(CopyFormat format, const Byte* bytes, std::size_t count) {
    try {
        switch (format) {
        case CopyFormat::Python:
            return pythonText(bytes, count);
        case CopyFormat::Base64:
            return base64Text(bytes, count);
        case CopyFormat::Hex:
            return hexText(bytes, count);
        case CopyFormat::C:
        case CopyFormat::Go:
        case CopyFormat::Rust:
            return arrayText(format, bytes, count);
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::nullopt;
}

} // namespace tav
