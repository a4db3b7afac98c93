/*
 * Turns ranges of a buffer into an IPS or IPS32 file, and such a file back into records. For
 * writing, encodeIps reads each range in pieces and hands them to an Encoder, which splits them
 * into run and literal records and appends these to the caller's vector. The piece loop and the
 * splitting each keep records from starting at the marker offset. For reading, a Decoder walks the
 * bytes once and stops at the first footer found where a record would start. Failures leave their
 * reason in the caller's error string.
 */
#include "patches/ips_file.h"

#include "core/edit_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tav {
namespace {

constexpr std::string_view IPS_HEADER = "PATCH";
constexpr std::string_view IPS32_HEADER = "IPS32";
constexpr std::string_view IPS_FOOTER = "EOF";
constexpr std::string_view IPS32_FOOTER = "EEOF";
constexpr Size LARGEST_RECORD = 0xFFFF;
// A stretch of equal bytes this long costs less as a run record (8 bytes)
// than among the literal bytes.
constexpr Size SHORTEST_RUN = 8;
// The encoder reads the buffer this much at a time.
constexpr Size READ_PIECE = Size{1} << 20;

// What differs between the two kinds. offsetBytes is also the width of the cut size that may
// follow the footer.
struct Format {
    std::string_view header;
    std::string_view footer;
    int offsetBytes;
};

Format formatOf(IpsKind kind) {
    return kind == IpsKind::Ips ? Format{IPS_HEADER, IPS_FOOTER, 3} : Format{IPS32_HEADER, IPS32_FOOTER, 4};
}

// The offset whose big-endian bytes spell the footer.
Address markerOffset(const Format& format) {
    Address value = 0;
    for (const char character : format.footer) {
        // For "EOF" the value grows from 0x45 to 0x454F to 0x454F46.
        value = value << 8 | static_cast<Byte>(character);
    }
    return value;
}

void putBigEndian(std::vector<Byte>& file, std::uint64_t value, int bytes) {
    // The highest byte goes first: 0x012345 in 3 bytes uses shifts 16, 8 and 0 and gives 01 23 45.
    // Bits above the asked width are dropped.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        file.push_back(static_cast<Byte>(value >> shift));
    }
}

std::string hexAddress(Address address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(address));
    return text;
}

// How many bytes from data[0] on are equal to it, up to limit.
Size equalRun(const Byte* data, Size limit) {
    // The first byte counts without a look at limit, so callers must pass a limit of at least 1.
    Size count = 1;
    while (count < limit && data[count] == data[0]) {
        ++count;
    }
    return count;
}

// Writes into the caller's vector and error string, which must outlive it. begin comes first and
// replaces whatever the vector held, then the pieces follow in order, then end.
class Encoder {
public:
    Encoder(IpsKind kind, std::vector<Byte>& file, std::string& error)
        : format_(formatOf(kind)), marker_(markerOffset(format_)), largest_(largestIpsOffset(kind)),
          file_(file), error_(error) {}

    void begin() { file_.assign(format_.header.begin(), format_.header.end()); }

    void end() { file_.insert(file_.end(), format_.footer.begin(), format_.footer.end()); }

    // Encodes the bytes of one piece; the caller never lets a piece start at
    // the marker offset.
    bool piece(Address start, const Byte* data, Size length) {
        Size at = 0;
        while (at < length) {
            // Capped at what the 2-byte count can hold; a longer run goes on in the next record.
            // 70000 equal bytes in one piece give a run of 65535 and one of 4465.
            const Size run = equalRun(data + at, std::min(length - at, LARGEST_RECORD));
            bool isRun = run >= SHORTEST_RUN;
            Size count = run;
            if (!isRun) {
                count = 1;
                // Literal bytes are gathered until a stretch worth a run record begins; looking
                // ahead 8 bytes is enough to tell. Three differing bytes followed by ten zeros
                // give a literal record of 3 and a run record of 10.
                while (at + count < length && count < LARGEST_RECORD &&
                       equalRun(data + at + count, std::min(length - at - count, SHORTEST_RUN)) <
                           SHORTEST_RUN) {
                    ++count;
                }
            }
            // The next record would start at the marker: end this one a byte
            // sooner, or, for a single byte, a byte later.
            if (at + count < length && start + at + count == marker_) {
                if (count > 1) {
                    // The byte given up is not lost: it opens the next record, which then starts
                    // just before the marker.
                    --count;
                } else {
                    // A single byte cannot be shortened, so the record takes in the marker's byte
                    // too. The check above has made sure that the piece still holds it.
                    count = 2;
                    isRun = false;
                }
            }
            if (!record(start + at, data + at, count, isRun)) {
                return false;
            }
            at += count;
        }
        return true;
    }

    [[nodiscard]] Address marker() const { return marker_; }

private:
    bool record(Address address, const Byte* data, Size count, bool isRun) {
        // Only the start is checked, as the bytes themselves may reach past largest_. After a
        // failure the vector keeps the records written so far, without a footer.
        if (address > largest_) {
            error_ = "The patch at " + hexAddress(address) + " lies past the largest offset " +
                     std::string(format_.header == IPS_HEADER ? "IPS" : "IPS32") + " can hold (" +
                     hexAddress(largest_) + ").";
            return false;
        }
        putBigEndian(file_, address, format_.offsetBytes);
        if (isRun) {
            putBigEndian(file_, 0, 2);
            putBigEndian(file_, count, 2);
            file_.push_back(data[0]);
        } else {
            putBigEndian(file_, count, 2);
            file_.insert(file_.end(), data, data + count);
        }
        return true;
    }

    Format format_;
    Address marker_;
    Address largest_;
    std::vector<Byte>& file_;
    std::string& error_;
};

// at_ never passes size_, because each step checks the bytes left before it moves on. That is what
// keeps size_ - at_ from wrapping.
class Decoder {
public:
    Decoder(const Byte* data, Size size, std::string& error) : data_(data), size_(size), error_(error) {}

    std::optional<IpsPatch> run() {
        // Anything but an IPS32 header is taken as IPS for now; the check below turns away data
        // that is neither.
        const Format format =
            std::string_view(reinterpret_cast<const char*>(data_), std::min<Size>(size_, 5)) == IPS32_HEADER
                ? formatOf(IpsKind::Ips32)
                : formatOf(IpsKind::Ips);
        if (!looksLikeIps(data_, size_)) {
            return fail("It is not an IPS or IPS32 file: it does not start with \"PATCH\" or \"IPS32\".");
        }
        at_ = format.header.size();
        IpsPatch patch;
        while (true) {
            // The footer has to be looked for before a record is read, or its bytes would be taken
            // for an offset. A file that lacks it runs out inside a record and ends in cutShort.
            if (startsWith(format.footer)) {
                at_ += format.footer.size();
                break;
            }
            const Size recordStart = at_;
            std::uint64_t offset = 0;
            std::uint64_t count = 0;
            if (!take(format.offsetBytes, offset) || !take(2, count)) {
                return cutShort(recordStart);
            }
            IpsRecord record;
            record.address = offset;
            if (count == 0) {
                std::uint64_t runLength = 0;
                std::uint64_t value = 0;
                if (!take(2, runLength) || !take(1, value)) {
                    return cutShort(recordStart);
                }
                // No writer makes one; a run of nothing means the file is damaged.
                if (runLength == 0) {
                    return fail("The run record at byte " + std::to_string(recordStart) +
                                " repeats its byte 0 times: the file is damaged.");
                }
                record.bytes.assign(static_cast<std::size_t>(runLength), static_cast<Byte>(value));
            } else {
                if (size_ - at_ < count) {
                    return cutShort(recordStart);
                }
                record.bytes.assign(data_ + at_, data_ + at_ + count);
                at_ += count;
            }
            if (!record.bytes.empty()) {
                patch.records.push_back(std::move(record));
            }
        }
        // Either nothing follows the footer or exactly one cut size does: 3 bytes for IPS, 4 for
        // IPS32. Any other number of bytes is refused.
        const Size left = size_ - at_;
        if (left == static_cast<Size>(format.offsetBytes)) {
            std::uint64_t cut = 0;
            static_cast<void>(take(format.offsetBytes, cut));
            patch.truncateTo = cut;
        } else if (left != 0) {
            return fail(std::to_string(left) + " bytes follow the end marker \"" +
                        std::string(format.footer) + "\".");
        }
        return patch;
    }

private:
    bool startsWith(std::string_view text) const {
        return size_ - at_ >= text.size() && std::memcmp(data_ + at_, text.data(), text.size()) == 0;
    }

    // Reads a big-endian number and moves at_ past it. With too few bytes left, both at_ and value
    // stay as they were.
    bool take(int bytes, std::uint64_t& value) {
        if (size_ - at_ < static_cast<Size>(bytes)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | data_[at_++];
        }
        return true;
    }

    std::optional<IpsPatch> cutShort(Size recordStart) {
        return fail("The file ends inside the record at byte " + std::to_string(recordStart) +
                    ", before its end marker.");
    }

    std::optional<IpsPatch> fail(std::string reason) {
        error_ = std::move(reason);
        return std::nullopt;
    }

    const Byte* data_;
    Size size_;
    Size at_ = 0;
    std::string& error_;
};

} // namespace

Address largestIpsOffset(IpsKind kind) {
    return kind == IpsKind::Ips ? 0xFFFFFF : 0xFFFFFFFF;
}

bool looksLikeIps(const Byte* data, Size size) {
    // Data shorter than 5 bytes gives a shorter view, which equals neither header.
    const std::string_view start(reinterpret_cast<const char*>(data), std::min<Size>(size, 5));
    return start == IPS_HEADER || start == IPS32_HEADER;
}

bool encodeIps(const EditBuffer& buffer, const std::vector<OffsetRange>& ranges, IpsKind kind,
               std::vector<Byte>& file, std::string& error) {
    Encoder encoder(kind, file, error);
    encoder.begin();
    std::vector<Byte> data;
    for (OffsetRange range : ranges) {
        // The distance from file offsets to shown addresses. It is taken before the range is
        // widened below, so the added byte is also read from just before the shown start. Where
        // shown is below address it wraps, and adding the address wraps it back.
        const Address origin = range.shown - range.address;
        // A range at the marker takes in the byte before it (as the buffer
        // reads it, so the file says nothing new there).
        if (range.address == encoder.marker()) {
            --range.address;
            ++range.length;
        }
        Address address = range.address;
        Size left = range.length;
        while (left > 0) {
            Size length = std::min(left, READ_PIECE);
            // A piece that would end right before the marker leaves its last byte to the next one.
            // The encoder cannot see to this, as it knows nothing of the bytes after its own
            // piece.
            if (length < left && address + length == encoder.marker()) {
                --length;
            }
            data.resize(static_cast<std::size_t>(length));
            const Size got = buffer.read(origin + address, length, data.data());
            // Bytes the buffer cannot read (an unreadable page of a process)
            // are left out, as they cannot be said.
            if (got > 0 && !encoder.piece(address, data.data(), got)) {
                return false;
            }
            // Moves on by the length asked for, not by what was read, so after a short read the
            // later bytes keep their right offsets.
            address += length;
            left -= length;
        }
    }
    encoder.end();
    return true;
}

std::optional<IpsPatch> decodeIps(const Byte* data, Size size, std::string& error) {
    return Decoder(data, size, error).run();
}

} // namespace tav
