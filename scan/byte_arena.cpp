/*
 * Hands out bytes from the last of a list of equally sized mappings and adds a mapping when the
 * request does not fit. Chunks are anonymous memory until the memory allowance is spent, then
 * stretches of one temporary file. Nothing is unmapped before the destructor runs, so pointers
 * handed out stay valid until then.
 */
#include "scan/byte_arena.h"

#include "source/user_folders.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tav {

ByteArena::~ByteArena() {
    for (const Chunk& chunk : chunks_) {
        ::munmap(chunk.data, CHUNK);
    }
}

void* ByteArena::mapFileChunk() {
    if (!file_) {
        if (!createPrivateFolder(folder_)) {
            error_ = folder_ + ": " + std::strerror(errno);
            return MAP_FAILED;
        }
        int errorNumber = 0;
        auto file = TemporaryFile::create(folder_ + "/scan-snapshot", 0600, errorNumber);
        if (!file) {
            error_ = folder_ + ": " + std::strerror(errorNumber);
            return MAP_FAILED;
        }
        // Created at the first chunk that needs it and kept for all later ones, each mapped at the
        // file's former end.
        file_.emplace(std::move(*file));
    }
    // The file grows by a chunk of holes: only what is written takes room on disk.
    if (::ftruncate(file_->descriptor(), static_cast<off_t>(fileLength_ + CHUNK)) != 0) {
        error_ = folder_ + ": " + std::strerror(errno);
        return MAP_FAILED;
    }
    // The mapping is shared so that written pages belong to the file; private ones would stay in
    // memory.
    void* data = ::mmap(nullptr, CHUNK, PROT_READ | PROT_WRITE, MAP_SHARED, file_->descriptor(),
                        static_cast<off_t>(fileLength_));
    if (data == MAP_FAILED) {
        error_ = folder_ + ": " + std::strerror(errno);
        return MAP_FAILED;
    }
    // Advanced only once the mapping exists, so a failed attempt leaves the next one the same
    // offset.
    fileLength_ += CHUNK;
    return data;
}

bool ByteArena::addChunk() {
    // Whole chunks are counted: with room for 100 MiB the first chunk (64) is memory and the
    // second (128) goes to the file.
    const bool inMemory = folder_.empty() || (memoryChunks_ + 1) * CHUNK <= memoryRoom_;
    void* data = inMemory ? ::mmap(nullptr, CHUNK, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                          : mapFileChunk();
    if (data == MAP_FAILED) {
        if (inMemory) {
            error_ = std::strerror(errno);
        }
        return false;
    }
    try {
        // The list may fail to grow; the chunk must then be unmapped here, as the destructor would
        // not know of it.
        chunks_.push_back({static_cast<Byte*>(data), 0});
    } catch (const std::bad_alloc&) {
        ::munmap(data, CHUNK);
        error_ = std::strerror(ENOMEM);
        return false;
    }
    memoryChunks_ += inMemory ? 1 : 0;
    return true;
}

Byte* ByteArena::allocate(Size length) {
    if (length > CHUNK) {
        return nullptr;
    }
    // A request never spans two chunks. After 40 MiB, one of 30 finds 24 left and opens a new
    // chunk; those 24 stay unused and uncounted.
    if (chunks_.empty() || CHUNK - chunks_.back().used < length) {
        if (!addChunk()) {
            return nullptr;
        }
    }
    Chunk& chunk = chunks_.back();
    Byte* result = chunk.data + chunk.used;
    chunk.used += length;
    used_ += length;
    newest_ = length;
    return result;
}

void ByteArena::shrinkNewest(Size kept) {
    if (chunks_.empty() || kept >= newest_) {
        return;
    }
    // The newest allocation ends where the chunk's used part does, so lowering the count frees its
    // tail: 100 bytes cut to 30 let the next one start 70 earlier.
    chunks_.back().used -= newest_ - kept;
    used_ -= newest_ - kept;
    newest_ = kept;
}

Size physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // 0 means the system did not tell.
    return pages > 0 && pageSize > 0 ? static_cast<Size>(pages) * static_cast<Size>(pageSize) : 0;
}

} // namespace tav
