#pragma once
// Room for a scan's stored values: pieces of one large allocation handed out
// front to back and never given back one by one, so that a snapshot of
// gigabytes costs its bytes and no bookkeeping per value.
//
// The room comes in chunks of CHUNK bytes mapped as the arena grows; pages
// nobody wrote cost nothing. The first memoryRoom bytes are anonymous
// memory; the chunks past them (a snapshot too large for memory) are
// mappings of a file in the cache folder that has no name, so the kernel
// writes their pages out instead of running out of memory, and the file is
// gone whatever ends the program.

#include "source/temporary_file.h"
#include "source/types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav {

class ByteArena {
public:
    static constexpr Size CHUNK = Size{64} << 20;

    // An arena wholly in memory, or one whose chunks past memoryRoom bytes
    // lie in a nameless file in folder (created 0700 when missing).
    ByteArena() = default;
    ByteArena(Size memoryRoom, std::string folder) : memoryRoom_(memoryRoom), folder_(std::move(folder)) {}

    ~ByteArena();
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;

    // length bytes (at most CHUNK) that stay put as long as the arena does;
    // null when no memory (or file space) is left, with the reason in error().
    [[nodiscard]] Byte* allocate(Size length);
    // Gives back the end of the newest allocation: it keeps only its first
    // kept bytes.
    void shrinkNewest(Size kept);

    // The bytes handed out, and whether they lie in a file.
    [[nodiscard]] Size bytesUsed() const { return used_; }
    [[nodiscard]] bool inFile() const { return file_.has_value(); }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    struct Chunk {
        Byte* data = nullptr;
        Size used = 0;
    };
    [[nodiscard]] bool addChunk();
    [[nodiscard]] void* mapFileChunk();

    std::vector<Chunk> chunks_;
    Size used_ = 0;
    Size newest_ = 0; // the length of the newest allocation
    Size memoryRoom_ = ~Size{0};
    std::string folder_;
    Size memoryChunks_ = 0;
    std::optional<TemporaryFile> file_;
    std::string error_;
    Size fileLength_ = 0;
};

// The physical memory of the machine in bytes.
[[nodiscard]] Size physicalMemory();

} // namespace tav
