#pragma once
// An address as messages write it: 0x and its hex digits, upper case.

#include "source/types.h"

#include <string>

namespace tav {

[[nodiscard]] std::string hexAddress(Address address);

} // namespace tav
