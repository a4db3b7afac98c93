/*
 * Writes an address in hex without padding: 31 gives "0x1F", 0 gives "0x0".
 */
#include "source/address_text.h"

#include <cstdio>

namespace tav {

std::string hexAddress(Address address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(address));
    return text;
}

} // namespace tav
