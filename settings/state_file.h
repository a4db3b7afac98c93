#pragma once
// The state file: what the program remembers of how it was left (which
// panels were open, say), kept apart from the settings file, whose lines
// are fixed. It lives at $XDG_STATE_HOME/tav/state (~/.local/state/tav/state)
// and holds one "key = value" line per entry; every part of the program
// that keeps something there owns its keys and leaves the others alone.
//
// Reading forgives anything: a missing or unreadable file is empty, and a
// line without '=', with an empty key, or with a NUL byte is skipped, as is
// everything past the first MiB. A key that appears twice takes its last
// value. Blanks around keys and values are dropped.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {

class StateValues {
public:
    [[nodiscard]] std::optional<std::string> value(std::string_view key) const;
    // Sets key to value, in place when it is there, else at the end. A key
    // or value that would not read back (a line break, a NUL, a key with
    // '=' or blanks at its ends, an empty key) is refused: false, and
    // nothing changes.
    bool set(std::string_view key, std::string_view value);

    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// stateFolder() + "/state", or empty when there is no state folder.
[[nodiscard]] std::string defaultStateFilePath();

[[nodiscard]] StateValues readStateFile(const std::string& path);

// Creates the file's folder (0700) when it is missing and replaces the file
// (0600) through a temporary file and a rename. False when that fails.
bool writeStateFile(const std::string& path, const StateValues& values);

// Reads the file, sets one key and writes it back, keeping every other key.
bool storeStateValue(const std::string& path, std::string_view key, std::string_view value);

} // namespace tav
