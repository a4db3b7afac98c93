/*
 * Chooses the stretches of memory a scan covers, keeps the results of successive scans as a stack,
 * and turns candidates into text. begin empties the stack and puts the first result in, narrow
 * pushes onto it and undo pops, so the back is the current result and the rest is what undo can
 * return to. The text functions walk a finished set and read the buffer again for the present
 * values.
 */
#include "scan/scan_session.h"

#include "core/edit_buffer.h"
#include "inspect/inspect_read.h"

#include <cstring>

namespace tav {

std::vector<ScanRegion> scanRegions(const EditBuffer& buffer, bool everyReadable) {
    std::vector<ScanRegion> regions;
    const MemoryMap* map = buffer.memoryMap();
    // Without a memory map the whole buffer is one region with no permissions; an empty buffer
    // gives no region at all.
    if (map == nullptr) {
        if (buffer.size > 0) {
            regions.push_back(
                {buffer.baseAddress, buffer.baseAddress + buffer.size, buffer.displayName(false), ""});
        }
        return regions;
    }
    for (const MappedSpan& span : map->spans()) {
        // In a text like "rw-p" the second character tells whether the mapping is writable; the
        // size test keeps a shorter text from being indexed past its end.
        const bool writable = span.permissions.size() > 1 && span.permissions[1] == 'w';
        if (span.searched && (everyReadable || writable)) {
            regions.push_back(
                {span.start, span.end, span.name.empty() ? "anonymous" : span.name, span.permissions});
        }
    }
    return regions;
}

Size ScanSession::undoBytes() const {
    Size total = 0;
    // The newest step is left out, as undo cannot return to it. Writing i + 1 < size also keeps an
    // empty stack from wrapping round.
    for (std::size_t i = 0; i + 1 < steps_.size(); ++i) {
        if (!steps_[i]->inFile()) {
            total += steps_[i]->heldBytes();
        }
    }
    return total;
}

void ScanSession::begin(std::unique_ptr<CandidateSet> first) {
    steps_.clear();
    steps_.push_back(std::move(first));
}

void ScanSession::narrow(std::unique_ptr<CandidateSet> next, Size undoLimit) {
    steps_.push_back(std::move(next));
    // With undo steps of 60 and 50 MB and a limit of 100 MB, the first goes and 50 MB stay. The
    // newest step survives even a limit of 0.
    while (steps_.size() > 1 && undoBytes() > undoLimit) {
        steps_.erase(steps_.begin());
    }
}

bool ScanSession::undo() {
    if (!canUndo()) {
        return false;
    }
    steps_.pop_back();
    return true;
}

std::string candidateCount(Size count) {
    return std::to_string(count) + (count == 1 ? " candidate" : " candidates");
}

std::string regionText(const ScanRegion& region) {
    return region.permissions.empty() ? region.name : region.name + " " + region.permissions;
}

std::string droppedMessage(const CandidateSet& scanned, const std::vector<Size>& dropped) {
    std::string message;
    for (std::size_t r = 0; r < dropped.size() && r < scanned.regions->size(); ++r) {
        if (dropped[r] == 0) {
            continue;
        }
        const ScanRegion& region = (*scanned.regions)[r];
        char range[64];
        std::snprintf(range, sizeof range, " at %llX", static_cast<unsigned long long>(region.start));
        if (!message.empty()) {
            message += '\n';
        }
        message += regionText(region) + range + " went away: " + candidateCount(dropped[r]) + " dropped.";
    }
    return message;
}

std::string scanValueText(const ScanLayout& layout, const Byte* bytes) {
    InspectBytes value;
    for (Size i = 0; i < layout.width(); ++i) {
        value.push(bytes[i]);
    }
    return inspectValue(layout.type, value).value;
}

std::vector<ScanRow> scanRows(const EditBuffer& buffer, const CandidateSet& set, Size limit) {
    std::vector<ScanRow> rows;
    // The visitor below adds a row before it tests the limit, so a limit of 0 has to be answered
    // here.
    if (limit == 0) {
        return rows;
    }
    const Size width = set.layout.width();
    set.forEach([&](const CandidateBlock& block, Address address, const Byte* previous) {
        ScanRow row;
        row.address = address;
        row.mapping = regionText((*set.regions)[block.region]);
        row.previous = scanValueText(set.layout, previous);
        Byte now[INSPECT_MAX_WIDTH] = {};
        if (buffer.readSpan(address, width, now, 1).solid == width) {
            row.current = scanValueText(set.layout, now);
        }
        rows.push_back(std::move(row));
        return rows.size() < limit;
    });
    return rows;
}

} // namespace tav
