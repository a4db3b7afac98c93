/*
 * Computes several digests over one pass of the same bytes and gives them as lowercase hex. A
 * Digester holds one state for each algorithm asked for; update feeds every piece to all of them,
 * and finish collects the texts in the order the algorithms were given. Each state runs on
 * OpenSSL, libxxhash or zlib, chosen once when it is built. Pieces must arrive in order, and
 * finish comes once, after the last.
 */
#include "analysis/digest.h"

#include <openssl/evp.h>
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tav {

std::optional<DigestAlgorithm> digestAlgorithmNamed(std::string_view word) {
    for (const DigestInfo& info : DIGEST_ALGORITHMS) {
        if (info.word == word) {
            return info.algorithm;
        }
    }
    return std::nullopt;
}

// The enum's value is the index, so the table must list the algorithms in the enum's own order.
const DigestInfo& digestInfo(DigestAlgorithm algorithm) {
    return DIGEST_ALGORITHMS[static_cast<std::size_t>(algorithm)];
}

std::string lowercaseHex(const Byte* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return text;
}

namespace {

// Null means OpenSSL does not serve the algorithm, which sends State to libxxhash or zlib.
const EVP_MD* evpDigest(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::Md5:
        return EVP_md5();
    case DigestAlgorithm::Sha1:
        return EVP_sha1();
    case DigestAlgorithm::Sha256:
        return EVP_sha256();
    case DigestAlgorithm::Sha512:
        return EVP_sha512();
    case DigestAlgorithm::Blake2b:
        return EVP_blake2b512();
    case DigestAlgorithm::Crc32:
    case DigestAlgorithm::Xxh64:
        break;
    }
    return nullptr;
}

// The lowest width bytes of value, most significant first whatever the machine's byte order; width
// is at most 8. For 0x1234 and width 4 the text is "00001234".
std::string bigEndianHex(std::uint64_t value, std::size_t width) {
    std::array<Byte, 8> bytes{};
    for (std::size_t i = 0; i < width; ++i) {
        bytes[width - 1 - i] = static_cast<Byte>(value >> (8 * i));
    }
    return lowercaseHex(bytes.data(), width);
}

} // namespace

// One running digest: an OpenSSL context, or zlib's or libxxhash's state.
struct Digester::State {
    // Leaves at most one of evp and xxh set; both null means CRC-32, and update and finish choose
    // by that.
    explicit State(DigestAlgorithm which) : algorithm(which) {
        if (const EVP_MD* md = evpDigest(which)) {
            evp = EVP_MD_CTX_new();
            if (evp == nullptr || EVP_DigestInit_ex(evp, md, nullptr) != 1) {
                // The destructor does not run when a constructor throws, so the context is freed
                // here; freeing null does nothing.
                EVP_MD_CTX_free(evp);
                throw std::bad_alloc();
            }
        } else if (which == DigestAlgorithm::Xxh64) {
            xxh = XXH64_createState();
            if (xxh == nullptr) {
                throw std::bad_alloc();
            }
            XXH64_reset(xxh, 0);
        }
    }
    ~State() {
        EVP_MD_CTX_free(evp);
        XXH64_freeState(xxh);
    }
    // A copy would share the raw contexts and free them twice.
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void update(const Byte* bytes, std::size_t count) {
        if (evp != nullptr) {
            EVP_DigestUpdate(evp, bytes, count);
        } else if (xxh != nullptr) {
            XXH64_update(xxh, bytes, count);
        } else {
            // zlib takes an unsigned int of bytes at a time.
            while (count > 0) {
                const std::size_t piece = std::min<std::size_t>(count, UINT_MAX / 2);
                // The running value goes back in, so the pieces give the same checksum as one call
                // would.
                crc = crc32_z(crc, bytes, piece);
                bytes += piece;
                count -= piece;
            }
        }
    }

    std::string finish() {
        if (evp != nullptr) {
            std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
            unsigned int length = 0;
            // This closes the context, which takes no more bytes afterwards. length receives the
            // digest's real size, such as 16 for MD5, and only that much is written out.
            EVP_DigestFinal_ex(evp, digest.data(), &length);
            return lowercaseHex(digest.data(), length);
        }
        if (xxh != nullptr) {
            return bigEndianHex(XXH64_digest(xxh), 8);
        }
        return bigEndianHex(crc, 4);
    }

    DigestAlgorithm algorithm;
    EVP_MD_CTX* evp = nullptr;
    XXH64_state_t* xxh = nullptr;
    uLong crc = crc32_z(0, nullptr, 0);
};

Digester::Digester(const std::vector<DigestAlgorithm>& algorithms) {
    for (const DigestAlgorithm algorithm : algorithms) {
        states_.push_back(std::make_unique<State>(algorithm));
    }
}

// Defaulted here because unique_ptr needs the full definition of State to destroy it.
Digester::~Digester() = default;

void Digester::update(const Byte* bytes, std::size_t count) {
    for (const auto& state : states_) {
        state->update(bytes, count);
    }
}

std::vector<std::string> Digester::finish() {
    std::vector<std::string> digests;
    for (const auto& state : states_) {
        digests.push_back(state->finish());
    }
    return digests;
}

} // namespace tav
