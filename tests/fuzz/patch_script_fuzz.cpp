// Feeds arbitrary text to the script importer: it must end, and either give
// edits with the reason left empty or give nothing with a reason. A fill's
// pattern is never longer than the edit, an insert holds its bytes, and no
// edit reaches past the top of the address space.

#include "patches/patch_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Half the inputs start with a select line, so that the writes are reached.
    std::string text;
    if (size > 0 && data[0] % 2 == 0) {
        text = "select 0x10 4\n";
    }
    text.append(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto edits = tav::decodeScript(text, error);
    if (!edits) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    for (const tav::ScriptEdit& edit : *edits) {
        if (edit.address + edit.length < edit.address) {
            std::abort();
        }
        // An insert carries every byte it inserts; a delete carries none.
        const bool bytesFit =
            edit.kind == tav::EditKind::Write
                ? edit.bytes.size() <= edit.length && (edit.length == 0 || !edit.bytes.empty())
                : edit.bytes.size() == (edit.kind == tav::EditKind::Insert ? edit.length : 0);
        if (!bytesFit) {
            std::abort();
        }
    }
    return 0;
}
