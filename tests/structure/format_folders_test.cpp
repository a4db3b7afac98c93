// Which definition a file gets by itself: the longest magic that matches
// its first bytes, else its name's extension; the user's folder first.

#include "structure/format_folders.h"
#include "tests/structure/structure_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// An empty magic leaves the contents field out, so the definition can be found by its extension
// alone. The magic goes in as YAML text: "[0x50, 0x4b]" becomes a list of two bytes.
std::string definitionWith(const std::string& id, const std::string& extension, const std::string& magic) {
    std::string text = "meta:\n  id: " + id + "\n  file-extension: " + extension + "\nseq:\n";
    if (!magic.empty()) {
        text += "  - id: magic\n    contents: " + magic + "\n";
    }
    return text + "  - id: rest\n    size-eos: true\n";
}

TEST(FormatFolders, TheUsersFolderComesBeforeThePackages) {
    TemporaryFolder folder;
    // Set before formatFolders is called, so the expected first folder does not depend on who runs
    // the test.
    const ScopedEnvironment data("XDG_DATA_HOME", folder.path().c_str());
    const std::vector<std::string> folders = formatFolders();
    ASSERT_EQ(folders.size(), 2U);
    EXPECT_EQ(folders[0], folder.path() + "/tav/formats");
    EXPECT_EQ(folders[1], "/usr/share/tav/formats");
}

TEST(FormatFolders, MagicWinsOverExtensionAndTheLongerMagicOverTheShorter) {
    TemporaryFolder folder;
    folder.makeFolder("user/sub");
    folder.makeFolder("system");
    folder.writeFile("user/sub/pk.ksy", definitionWith("pk", "zip", "[0x50, 0x4b]"));
    folder.writeFile("system/pk34.ksy", definitionWith("pk34", "pk", "[0x50, 0x4b, 3, 4]"));
    folder.writeFile("system/text.ksy", definitionWith("text", "txt", ""));
    // The bracket is never closed, so this is not valid YAML. Four files are written and three
    // signatures expected: a definition that cannot be read is left out without losing the others.
    folder.writeFile("system/broken.ksy", "seq: [");
    const auto formats = formatSignatures({folder.pathOf("user"), folder.pathOf("system")});
    ASSERT_EQ(formats.size(), 3U);
    // Both magics match here. The four-byte one wins although the two-byte one lies in the folder
    // given first, so length counts before folder order.
    EXPECT_EQ(fittingFormat(formats, "a.bin", MemoryBytes({0x50, 0x4b, 3, 4, 0})),
              folder.pathOf("system/pk34.ksy"));
    // Only 50 4B matches, and it beats text.ksy, which the extension txt would have chosen.
    EXPECT_EQ(fittingFormat(formats, "a.txt", MemoryBytes({0x50, 0x4b, 1, 2})),
              folder.pathOf("user/sub/pk.ksy"));
    // No magic starts with 01 02, so the extension decides, whatever its case.
    EXPECT_EQ(fittingFormat(formats, "/x/NOTES.TXT", MemoryBytes({1, 2})), folder.pathOf("system/text.ksy"));
    // With no bytes no magic can match, yet a definition that has a magic is still found by its
    // extension.
    EXPECT_EQ(fittingFormat(formats, "a.zip", MemoryBytes({})), folder.pathOf("user/sub/pk.ksy"));
    EXPECT_EQ(fittingFormat(formats, "a.bin", MemoryBytes({1})), "");
}

TEST(FormatFolders, TheShippedDefinitionsFitTheirFiles) {
    const std::string shipped = sourceDirectory() + "/resources/formats";
    const auto formats = formatSignatures({shipped});
    // A lower bound, so that adding a definition does not break the test.
    EXPECT_GE(formats.size(), 8U);
    // The name "x" has no extension, so only the magic can lead to a definition here and in the
    // next two checks.
    EXPECT_EQ(fittingFormat(formats, "x", MemoryBytes({0x7f, 'E', 'L', 'F', 2})), shipped + "/elf.ksy");
    EXPECT_EQ(fittingFormat(formats, "x", MemoryBytes({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})),
              shipped + "/png.ksy");
    EXPECT_EQ(fittingFormat(formats, "x", MemoryBytes({0x1f, 0x8b, 8})), shipped + "/gzip.ksy");
    EXPECT_EQ(fittingFormat(formats, "setup.exe", MemoryBytes({0})), shipped + "/pe.ksy");
}

} // namespace
} // namespace tav::test
