#pragma once
// A fresh folder under $TMPDIR (or /tmp) for one test, removed with all it
// holds when the object goes away. Names given to its methods are relative
// to the folder unless they start with '/'.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tav::test {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder's absolute path, without a trailing '/'.
    [[nodiscard]] const std::string& path() const { return path_; }
    // path() + "/" + name, or name itself when it is absolute.
    [[nodiscard]] std::string pathOf(std::string_view name) const;

    // Writes (replaces) the file and returns its path; a test failure when
    // it cannot be written.
    std::string writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes) const;
    std::string writeFile(std::string_view name, std::string_view text) const;
    // Creates a subfolder (and any missing parents) and returns its path.
    std::string makeFolder(std::string_view name) const;

    // The whole file; empty and a test failure when it cannot be read.
    [[nodiscard]] std::vector<std::uint8_t> readFile(std::string_view name) const;
    [[nodiscard]] bool exists(std::string_view name) const;
    // The names directly inside the folder (or a subfolder), sorted.
    [[nodiscard]] std::vector<std::string> list(std::string_view subfolder = {}) const;

private:
    std::string path_;
};

// Bytes 0, 1, 2, ... (mod 256), count of them: a pattern in which every byte
// says where it was.
[[nodiscard]] std::vector<std::uint8_t> countingBytes(std::size_t count, std::uint8_t first = 0);

// The listed values as bytes: bytesOf({0x90, 0x90}).
[[nodiscard]] std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values);

} // namespace tav::test
