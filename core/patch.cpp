#include "core/patch.h"

#include <cstring>

namespace tav {

void Patch::copyBytes(Size skip, Size count, Byte* destination) const {
    if (!repeats()) {
        std::memcpy(destination, bytes.data() + skip, count);
        return;
    }
    // The pattern once from the right phase, then the bytes already written
    // copied forward in doubling steps.
    const Size period = bytes.size();
    const Size phase = skip % period;
    const Size first = std::min(count, period - phase);
    std::memcpy(destination, bytes.data() + phase, first);
    if (first == count) {
        return;
    }
    Size done = first;
    const Size head = std::min(count - done, phase);
    std::memcpy(destination + done, bytes.data(), head);
    done += head;
    // Now destination holds a whole number of periods from its start.
    while (done < count) {
        const Size step = std::min(done, count - done);
        std::memcpy(destination + done, destination, step);
        done += step;
    }
}

} // namespace tav
