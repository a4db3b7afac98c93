#pragma once
// What a search keeps in a buffer between calls, so that the next call near
// the last one reads nothing again (the searches in input/ define what it
// holds). The buffer only keeps it and drops it with itself; whoever takes
// it checks that it still fits the buffer (changeCount) before using it.

namespace tav {

class SearchMemo {
public:
    virtual ~SearchMemo() = default;
};

} // namespace tav
