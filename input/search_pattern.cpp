/*
 * Points a SearchPattern at the input's own arrays, without copying any bytes.
 */
#include "input/search_pattern.h"

#include "input/input_parser.h"

namespace tav {

SearchPattern searchPatternOf(const InputPattern& pattern) {
    return {pattern.bytes.data(), pattern.count, pattern.masked() ? pattern.wildBits.data() : nullptr};
}

} // namespace tav
