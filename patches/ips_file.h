#pragma once
// IPS patch files, the format ROM patchers exchange, and its IPS32 widening.
//
// An IPS file is "PATCH", then records, then "EOF". A record is a 3-byte
// big-endian offset and a 2-byte big-endian size, followed by that many
// bytes; size 0 marks a run record instead: a 2-byte count and one byte to
// repeat count times. IPS32 is the same with "IPS32", 4-byte offsets and
// "EEOF". Records apply in order, so a later one wins where they overlap,
// and a record past the end of the file grows it. Some tools append a
// 3-byte (IPS32: 4-byte) size after the end marker, to cut the file there.
//
// A record cannot start at the offset that spells the end marker
// (0x454F46, "EOF"; 0x45454F46, "EEOF"): a reader would stop there. The
// writer starts such a record one byte earlier instead.

#include "patches/patched_ranges.h"
#include "source/types.h"

#include <optional>
#include <string>
#include <vector>

namespace tav {

class EditBuffer;

enum class IpsKind { Ips, Ips32 };

struct IpsRecord {
    Address address = 0;
    std::vector<Byte> bytes; // a run record comes out as its repeated bytes
};

struct IpsPatch {
    std::vector<IpsRecord> records;
    // The size a trailing cut field asks for, when the file has one.
    std::optional<Size> truncateTo;
};

// The largest offset a record can start at.
[[nodiscard]] Address largestIpsOffset(IpsKind kind);

// Encodes ranges of file offsets, each read where buffer shows it (a
// file's placement, a segment's address), as an IPS or IPS32 file. Stretches of 8 or more
// equal bytes become run records. False, with the reason in error, when a
// record would start past the format's offsets.
[[nodiscard]] bool encodeIps(const EditBuffer& buffer, const std::vector<OffsetRange>& ranges, IpsKind kind,
                             std::vector<Byte>& file, std::string& error);

// Reads an IPS or IPS32 file (told apart by its header). Nothing, with the
// reason in error, for a file that is not one or is cut short.
[[nodiscard]] std::optional<IpsPatch> decodeIps(const Byte* data, Size size, std::string& error);

// True when the data starts like an IPS or IPS32 file.
[[nodiscard]] bool looksLikeIps(const Byte* data, Size size);

} // namespace tav
