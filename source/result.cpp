/*
 * Builds the message text for a failed step.
 */
#include "source/result.h"

#include <cstring>

namespace tav {

std::string Failure::text() const {
    // Zero would make strerror append "Success".
    if (error == 0) {
        return doing;
    }
    return doing + ": " + std::strerror(error);
}

} // namespace tav
