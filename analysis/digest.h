#pragma once
// The digests of a run of bytes that users compare with other tools: MD5,
// the SHA family and BLAKE2b through OpenSSL's libcrypto, CRC-32 through
// zlib and xxHash64 through libxxhash. A Digester takes the bytes piece by
// piece, for any number of the algorithms at once, so one pass over a
// selection feeds all of them.

#include "source/types.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

enum class DigestAlgorithm { Md5, Sha1, Sha256, Sha512, Blake2b, Crc32, Xxh64 };

struct DigestInfo {
    DigestAlgorithm algorithm;
    // The batch word ("sha256") and the label the Selection panel shows ("SHA-256").
    std::string_view word;
    std::string_view label;
};

inline constexpr std::array<DigestInfo, 7> DIGEST_ALGORITHMS{{
    {DigestAlgorithm::Md5, "md5", "MD5"},
    {DigestAlgorithm::Sha1, "sha1", "SHA-1"},
    {DigestAlgorithm::Sha256, "sha256", "SHA-256"},
    {DigestAlgorithm::Sha512, "sha512", "SHA-512"},
    {DigestAlgorithm::Blake2b, "blake2b", "BLAKE2b-512"},
    {DigestAlgorithm::Crc32, "crc32", "CRC-32"},
    {DigestAlgorithm::Xxh64, "xxh64", "xxHash64"},
}};

// The algorithm whose batch word is word, or none.
[[nodiscard]] std::optional<DigestAlgorithm> digestAlgorithmNamed(std::string_view word);
[[nodiscard]] const DigestInfo& digestInfo(DigestAlgorithm algorithm);

class Digester {
public:
    // Starts a digest of each algorithm, in the order given.
    explicit Digester(const std::vector<DigestAlgorithm>& algorithms);
    ~Digester();
    Digester(const Digester&) = delete;
    Digester& operator=(const Digester&) = delete;

    void update(const Byte* bytes, std::size_t count);
    // Each digest in lowercase hex, in the order of the constructor's
    // algorithms, as sha256sum, xxhsum and crc32 print them (CRC-32 and
    // xxHash64 as their value's big-endian digits). Ends the digests.
    [[nodiscard]] std::vector<std::string> finish();

private:
    struct State;
    std::vector<std::unique_ptr<State>> states_;
};

// The lowercase hex digits of bytes.
[[nodiscard]] std::string lowercaseHex(const Byte* bytes, std::size_t count);

} // namespace tav
