#pragma once
// Bytes as the desktop clipboard carries them in text: written as upper-case
// hex pairs separated by spaces ("7F 45 4C 46"), and read back either as hex
// pairs or, failing that, in the input box's language.

#include "source/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// "7F 45 4C 46" for the bytes 7F 45 4C 46; empty for no bytes.
[[nodiscard]] std::string hexPairsText(const std::vector<Byte>& bytes);

// The bytes of a clipboard text. A text made only of hex pairs, with or
// without white space between them ("7F454C46", "7F 45 4C 46", one pair a
// line), is those bytes: "10" is the byte 0x10 here, not ten. Any other text
// is read as the input box reads it (numbers, quoted and bare text), without
// the input box's length limit and without the white space around it (the
// line break a copied line ends with). None for a text that gives no byte,
// and when the memory for the bytes runs out.
[[nodiscard]] std::optional<std::vector<Byte>> bytesOfClipboardText(std::u16string_view text);
// The same, with refusal set (and no bytes) for a text the input language
// refuses and for a pattern that can only be searched (X"?? 01", I"text"),
// since the bytes are to be written.
[[nodiscard]] std::optional<std::vector<Byte>> bytesOfClipboardText(std::u16string_view text,
                                                                    std::string& refusal);

} // namespace tav
