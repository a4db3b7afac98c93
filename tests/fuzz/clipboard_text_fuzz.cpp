// Feeds arbitrary UTF-16 text to Paste Special's reading of the clipboard:
// it must end, and the hex pairs it writes for bytes must read back as the
// same bytes.

#include "input/clipboard_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t index = 0; index + 1 < size; index += 2) {
        text.push_back(static_cast<char16_t>(data[index] | (data[index + 1] << 8)));
    }
    const auto bytes = tav::bytesOfClipboardText(text);
    if (bytes && !bytes->empty()) {
        const std::string pairs = tav::hexPairsText(*bytes);
        const auto again = tav::bytesOfClipboardText(std::u16string(pairs.begin(), pairs.end()));
        if (!again || *again != *bytes) {
            std::abort();
        }
    }
    return 0;
}
