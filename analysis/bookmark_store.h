#pragma once
// Named, coloured bookmarks of a file, kept between runs: one small text
// file per bookmarked file in the state folder ($XDG_STATE_HOME/tav/
// bookmarks/), found again by the file's path, or by its identity (device,
// inode, size and modification time) when the file was renamed since.
//
// A store file reads
//     path = /home/me/firmware.bin
//     identity = 2049 1835012 1048576 1700000000 123456789
//     bookmark = 0x1000 16 #FF8000 Boot header
// one bookmark line each: address and length, the colour, the name (any
// text without a line break). Reading forgives anything: a line it does not
// understand is skipped, a damaged file gives what it can.

#include "source/file_source.h"
#include "source/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct NamedBookmark {
    Address address = 0;
    Size length = 1;
    std::string name;
    // 0xRRGGBB.
    std::uint32_t colour = 0xFF8000;

    bool operator==(const NamedBookmark&) const = default;
};

// The colours a new bookmark takes in turn, easy to tell apart on the map.
inline constexpr std::uint32_t BOOKMARK_COLOURS[] = {0xFF8000, 0x2E86DE, 0x27AE60, 0xC0392B,
                                                     0x8E44AD, 0xF1C40F, 0x16A085, 0xD35400};

// "#RRGGBB" for a colour, and a colour for "#RRGGBB" (or "RRGGBB"); false
// for anything else.
[[nodiscard]] std::string colourText(std::uint32_t colour);
bool parseColour(std::string_view text, std::uint32_t& colour);

class BookmarkStore {
public:
    // The store in folder; stateFolder() + "/bookmarks" by default. An empty
    // folder keeps nothing (the batch mode).
    explicit BookmarkStore(std::string folder);
    [[nodiscard]] static std::string defaultFolder();

    // The bookmarks kept for the file at path (absolute) whose identity is
    // identity: those stored under path, else those of a file stored with the
    // same identity under another path. None when nothing was kept.
    [[nodiscard]] std::vector<NamedBookmark> load(const std::string& path,
                                                  const FileIdentity& identity) const;
    // Keeps bookmarks for the file at path; an empty list forgets the file.
    // False when the file cannot be written (the bookmarks stay in memory).
    bool save(const std::string& path, const FileIdentity& identity,
              const std::vector<NamedBookmark>& bookmarks) const;

    [[nodiscard]] const std::string& folder() const { return folder_; }

private:
    [[nodiscard]] std::string fileFor(const std::string& path) const;
    std::string folder_;
};

} // namespace tav
