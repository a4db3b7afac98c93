/*
 * Gathers matches so that the count outlives the rows: after the cap or a failed allocation, add()
 * keeps no more rows but goes on counting.
 */
#include "commands/match_list.h"

#include "core/edit_buffer.h"

#include <new>

namespace tav {

bool MatchList::staleFor(const EditBuffer& buffer) const {
    return ran && buffer.changeCount() != revision;
}

void MatchList::add(Address match) noexcept {
    ++count;
    if (rows.size() < MATCH_ROWS_KEPT && !rowsFailed) {
        try {
            rows.push_back(match);
        } catch (const std::bad_alloc&) {
            rowsFailed = true;
        }
    }
}

void MatchList::clear() {
    MatchList empty;
    std::swap(*this, empty);
}

} // namespace tav
