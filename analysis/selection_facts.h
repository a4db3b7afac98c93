#pragma once
// What the Selection panel and the batch commands tell about a run of a
// buffer's bytes as shown (patches included): its digests, its byte
// histogram and entropy, and the entropy block by block. Each goes through
// the bytes in steps and stops when its progress is cancelled; none changes
// the buffer.

#include "analysis/byte_histogram.h"
#include "analysis/digest.h"
#include "core/edit_buffer.h"
#include "source/work_progress.h"

#include <string>
#include <vector>

namespace tav {

struct SelectionFacts {
    // The bytes gone through: fewer than asked for where the data ends first.
    Size length = 0;
    // By algorithm, in the order asked for, lowercase hex.
    std::vector<std::string> digests;
    ByteHistogram histogram;
};

// The facts of [start, start + length): the digests of algorithms and, with
// histogram, the byte counts. False when cancelled (facts is then partial).
bool measureSelection(const EditBuffer& buffer, Address start, Size length,
                      const std::vector<DigestAlgorithm>& algorithms, bool histogram, WorkProgress& progress,
                      SelectionFacts& facts);

struct BlockEntropy {
    Address address = 0;
    double entropy = 0.0;
};

// The entropy of each block of blockSize bytes from start on, the last one
// cut where length or the data ends. False when cancelled.
bool measureBlockEntropy(const EditBuffer& buffer, Address start, Size length, Size blockSize,
                         WorkProgress& progress, std::vector<BlockEntropy>& blocks);

} // namespace tav
