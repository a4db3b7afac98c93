/*
 * Turns typed text into the condition a scan tests. parseNarrowing finds the leading word, splits
 * off its numbers and passes each to parseScanNumber, which reads it in the terms of the chosen
 * type: an integer as bits, a float as a value with a tolerance. A failure on the way comes back
 * as a ParsedCondition with a refusal text, so callers have to ask accepted() before they use the
 * condition.
 */
#include "scan/scan_value.h"

#include "inspect/byte_order.h"
#include "inspect/inspect_write.h"
#include "settings/blank_trim.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tav {

namespace {

bool isNumberKind(InspectKind kind) {
    return kind == InspectKind::Unsigned || kind == InspectKind::Signed || kind == InspectKind::Float;
}

ParsedCondition refused(std::string why) {
    ParsedCondition parsed;
    parsed.refusal = std::move(why);
    return parsed;
}

// Reads the whole text as one decimal number, inf and nan included. Trailing characters ("1.5x")
// and values out of a double's range ("1e999") give nothing. from_chars takes no leading plus
// sign, so it is cut off first.
std::optional<double> decimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Half of the last printed digit's place: 1.5 gives 0.05, 100 gives 0.5,
// 2.50e3 gives 5. Infinities and NaN have no digits and match exactly.
double halfLastDigit(std::string_view text) {
    int decimals = 0;
    bool afterPoint = false;
    long exponent = 0;
    bool sawDigit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            sawDigit = true;
            decimals += afterPoint ? 1 : 0;
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == 'e' || c == 'E') {
            std::string_view digits = text.substr(i + 1);
            if (digits.starts_with('+')) {
                digits.remove_prefix(1);
            }
            // from_chars takes a minus sign but no plus, hence the cut above. For 1e-3 the
            // exponent is -3 with no decimals, so the result is 10^-3 / 2 = 0.0005.
            std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
            break;
        } else if (c != '+' && c != '-') {
            return 0; // inf, nan
        }
    }
    return sawDigit ? std::pow(10.0, static_cast<double>(exponent - decimals)) / 2 : 0;
}

} // namespace

std::optional<InspectType> scanTypeNamed(std::string_view name) {
    const auto type = inspectTypeNamed(name);
    if (!type || !isNumberKind(type->kind)) {
        return std::nullopt;
    }
    return type;
}

ParsedCondition parseScanNumber(const InspectType& type, std::string_view text) {
    text = trimBlanks(text);
    ParsedCondition parsed;
    parsed.condition.test = ScanTest::Equal;
    ScanNumber& number = parsed.condition.first;
    if (type.kind != InspectKind::Float) {
        // encodeValue decides whether the text fits the type. Its bytes are then read back in the
        // type's own byte order, so that -1 typed for a two-byte signed type becomes the bits
        // 0xFFFF.
        const EncodedValue encoded = encodeValue(type, text);
        if (!encoded.accepted()) {
            return refused(encoded.refusal);
        }
        number.bits = loadBits(encoded.bytes.bytes.data(), type.width, type.bigEndian);
        return parsed;
    }
    std::string_view valueText = text;
    std::optional<double> tolerance;
    if (const auto tilde = text.find('~'); tilde != std::string_view::npos) {
        valueText = trimBlanks(text.substr(0, tilde));
        tolerance = decimal(trimBlanks(text.substr(tilde + 1)));
        // Written as a negated >= so that a NaN tolerance is refused too; a plain < 0 would let it
        // through. A tolerance of 0 is allowed and asks for the exact value.
        if (!tolerance || !(*tolerance >= 0) || std::isinf(*tolerance)) {
            return refused("The tolerance after ~ must be a number of 0 or more (1.5~0.01).");
        }
    }
    // The text is read twice: encodeValue checks it against the type, while the number kept is the
    // double from decimal, since floats are compared as doubles. Both must succeed.
    const EncodedValue encoded = encodeValue(type, valueText);
    const auto value = decimal(valueText);
    if (!encoded.accepted() || !value) {
        return refused((encoded.accepted() ? "The value does not fit " + std::string(type.name) + "."
                                           : encoded.refusal) +
                       " A tolerance may follow ~ (1.5~0.01).");
    }
    number.value = *value;
    // A typed tolerance wins, even 0; otherwise the printed digits set it. 1.5 gets 0.05, and 1.50
    // gets 0.005.
    number.tolerance = tolerance.value_or(halfLastDigit(valueText));
    return parsed;
}

ParsedCondition parseNarrowing(const InspectType& type, std::string_view text) {
    text = trimBlanks(text);
    struct Word {
        std::string_view word;
        ScanTest test;
        int numbers;
    };
    // Longer words first, so "!=" is not read as "=" and "increased by" not as "increased".
    static constexpr Word words[] = {
        {"!=", ScanTest::NotEqual, 1},
        {"=", ScanTest::Equal, 1},
        {">", ScanTest::Greater, 1},
        {"<", ScanTest::Less, 1},
        {"between", ScanTest::Between, 2},
        {"unchanged", ScanTest::Unchanged, 0},
        {"changed", ScanTest::Changed, 0},
        {"increased by", ScanTest::IncreasedBy, 1},
        {"decreased by", ScanTest::DecreasedBy, 1},
        {"increased", ScanTest::Increased, 0},
        {"decreased", ScanTest::Decreased, 0},
    };
    for (const Word& word : words) {
        if (!text.starts_with(word.word)) {
            continue;
        }
        std::string_view rest = text.substr(word.word.size());
        const bool symbol = word.word.front() == '=' || word.word.front() == '!' ||
                            word.word.front() == '>' || word.word.front() == '<';
        // A word must end at a blank or at the end of the text, so "changedx" is not taken for
        // "changed". Symbols may touch their number, as in "=5".
        if (!symbol && !rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
            continue;
        }
        rest = trimBlanks(rest);
        ParsedCondition parsed;
        parsed.condition.test = word.test;
        if (word.numbers == 0) {
            if (!rest.empty()) {
                return refused(std::string(word.word) + " takes no number");
            }
            return parsed;
        }
        std::string_view secondText;
        if (word.numbers == 2) {
            // The first number ends at the first blank: "5 10" is split into "5" and "10". The
            // ends may come in either order, as boundsOf sorts them later.
            const auto blank = rest.find_first_of(" \t");
            if (blank == std::string_view::npos) {
                return refused("between needs two numbers, A and B");
            }
            secondText = trimBlanks(rest.substr(blank));
            rest = rest.substr(0, blank);
        }
        if (rest.empty()) {
            return refused(std::string(word.word) + " needs a number");
        }
        // parseScanNumber sets its own test to Equal, so just its number is copied and the word's
        // test stays in place. A refused number passes its reason on unchanged.
        ParsedCondition first = parseScanNumber(type, rest);
        if (!first.accepted()) {
            return first;
        }
        parsed.condition.first = first.condition.first;
        if (word.numbers == 2) {
            ParsedCondition second = parseScanNumber(type, secondText);
            if (!second.accepted()) {
                return second;
            }
            parsed.condition.second = second.condition.first;
        }
        return parsed;
    }
    return refused("a next scan takes " + std::string(NARROWING_FORMS));
}

} // namespace tav
