#pragma once
// The user's preferences, their defaults and the settings file that carries
// them from one run to the next. Besides the record the file holds two texts
// owned by the shell (the input box's text and the last path of the file
// chooser); they travel in and out as plain values (SettingsTexts).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tav {

// A colour as 0x00BBGGRR: red in bits 0 to 7, green in 8 to 15, blue in 16 to 23.
using ColorRef = std::uint32_t;

inline constexpr int COLOR_SLOT_COUNT = 7;

// Background and text colour of each colour slot (0 offset column, 1 plain
// hex cells, 2 plain character cells, 3 selected, 4 patched, 5 differs,
// 6 bookmarked). Values are stored as read from the file, so the top byte of
// a hand-edited colour may be set; painters use the low 24 bits.
struct ColorTable {
    std::array<ColorRef, COLOR_SLOT_COUNT> backColors{};
    std::array<ColorRef, COLOR_SLOT_COUNT> textColors{};

    friend bool operator==(const ColorTable&, const ColorTable&) = default;
};

// Colour slots of one region class: one for its hex cells, one for its
// character cells.
struct ClassSlot {
    int hexSlot;
    int charSlot;
};

inline constexpr int REGION_CLASS_COUNT = 5;

// Indexed by the region class's number (Plain 0, Selected 1, Patched 2,
// Differs 3, Bookmarked 4).
inline constexpr std::array<ClassSlot, REGION_CLASS_COUNT> classSlots{{
    {1, 2}, // Plain
    {3, 3}, // Selected
    {4, 4}, // Patched
    {5, 5}, // Differs
    {6, 6}, // Bookmarked
}};

// The slot for a region class number; a number outside 0..4 is shown Plain.
[[nodiscard]] constexpr ClassSlot classSlotFor(std::uint32_t regionClass) {
    return regionClass < classSlots.size() ? classSlots[regionClass] : classSlots[0];
}

inline constexpr int VIEW_FLAG_COUNT = 6;

// Every field is a signed 32-bit number (the file writes them unsigned and
// reads them back with the same bits). The record starts as zero;
// applySettingsDefaults gives it its defaults. The colours are inherited
// from ColorTable, so settings.backColors[slot] reads directly and the
// record can be handed to a painter as a ColorTable.
struct Settings : ColorTable {
    std::int32_t rotateScreen = 0;
    std::int32_t drawGradient = 0;
    std::int32_t exitOnClose = 0;
    std::int32_t showGrid = 0;
    // The six view flags, in the order the view commands walk them.
    std::int32_t showOffset = 0;
    std::int32_t showBytes = 0;
    std::int32_t showChars = 0;
    std::int32_t showDiffs = 0;
    std::int32_t showInput = 0;
    std::int32_t zoomIn = 0;
    // 0: the two panes share the height; 1: the primary pane takes it.
    std::int32_t viewMode = 0;
    // Address bytes in the offset column (2 to 8), recomputed by every status refresh.
    std::int32_t offsetSize = 0;
    // Bytes per word in the hex column: 1, 2 or 4.
    std::int32_t wordSize = 0;
    // Radix of the value field: 2, 8, 10 or 16.
    std::int32_t baseNumber = 0;
    // The number read from the file; the file is written with one more.
    std::int32_t totalRuns = 0;

    // View flag index 0..5: showOffset, showBytes, showChars, showDiffs,
    // showInput, zoomIn. An index outside 0..5 is a programming error; it
    // yields showOffset rather than memory past the record.
    [[nodiscard]] std::int32_t& viewFlag(int index);
    [[nodiscard]] std::int32_t viewFlag(int index) const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The two texts the file carries for the shell. readSettings replaces a text
// only when the file has its line, so the caller fills these with the
// current values first and takes them back afterwards.
struct SettingsTexts {
    // The input box's edit text, at most 255 UTF-16 units.
    std::u16string lastInput;
    // The path last used in the file chooser (UTF-8).
    std::string lastFilePath;

    friend bool operator==(const SettingsTexts&, const SettingsTexts&) = default;
};

inline constexpr std::size_t LAST_INPUT_CAPACITY = 255;
// The longest path Linux takes; a longer one is refused, never cut.
inline constexpr std::size_t PATH_CAPACITY = 4095;

// The running kernel's major version (uname), 0 when it cannot be read.
[[nodiscard]] unsigned osMajorVersion();

// Sets every default: colours, drawGradient, exitOnClose, showOffset,
// showBytes, showChars 1, viewMode 1, offsetSize 2, wordSize 1,
// baseNumber 16, showGrid 1 when osMajorVersion >= 5. The fields without a
// default keep their value (0 in a fresh record).
void applySettingsDefaults(Settings& settings, unsigned osMajorVersion);

// Brings back to its default every value the rest of the program cannot use:
// a wordSize other than 1, 2, 4; a baseNumber other than 2, 8, 10, 16; a
// viewMode other than 0, 1; an offsetSize outside 2..8; showBytes and
// showChars both 0 (both become 1). readSettings applies it after each file.
void normaliseSettings(Settings& settings);

// Applies every recognised line of the file at path over settings and texts.
// False only when the file cannot be opened as a regular file; then nothing changes.
bool readSettings(const std::string& path, Settings& settings, SettingsTexts& texts);

// Writes the whole file (totalRuns written plus one) through a temporary
// file in the same folder, fsync and rename. False when any step fails; the
// old file then stays as it was, and error (when given) says why, naming
// the file or its folder.
bool writeSettings(const std::string& path, const Settings& settings, const SettingsTexts& texts,
                   std::string* error = nullptr);

// The two places of the settings file. An empty string is a place that does not exist.
struct SettingsPlaces {
    // $XDG_CONFIG_HOME/tav, else ~/.config/tav. Its folder is created when written.
    std::string configFolderFile;
    // config.txt in the running program's folder; none for a program
    // installed in a system folder (isSystemProgramFolder).
    std::string besideProgramFile;
};

[[nodiscard]] SettingsPlaces defaultSettingsPlaces();

// Reads the first place, else the second; when neither opens the record
// keeps what it holds (the defaults). Returns settingsFromConfigFolder:
// true when the file was read from the first place, so saveSettings writes it back there.
[[nodiscard]] bool loadSettings(Settings& settings, SettingsTexts& texts,
                                const SettingsPlaces& places = defaultSettingsPlaces());

// Writes to the first place when settingsFromConfigFolder is set; otherwise
// beside the program, and to the first place only when that fails. True when
// one write succeeded; otherwise error (when given) says why the last failed.
bool saveSettings(const Settings& settings, const SettingsTexts& texts, bool settingsFromConfigFolder,
                  const SettingsPlaces& places = defaultSettingsPlaces(), std::string* error = nullptr);

// The path of name in the running program's folder (/proc/self/exe), or none
// when the program's path cannot be read or the result would pass PATH_CAPACITY.
[[nodiscard]] std::optional<std::string> pathBesideProgram(const std::string& name);
// Whether a program at programPath lies in a folder of installed programs
// (under /usr, /bin, /sbin or /opt), whose folder holds no settings.
[[nodiscard]] bool isSystemProgramFolder(const std::string& programPath);
// The same for a given program path: the text after its last '/' replaced by name.
[[nodiscard]] std::optional<std::string> pathBeside(const std::string& programPath, const std::string& name);

} // namespace tav
