// Random scripts of inserts, deletes, writes, fills, XORs, ANDs, undos and
// redos over real files, checked against the plainest model of the same
// edits: a vector of bytes and a stack of the vectors before each edit.
// Whatever the buffer does inside, it must read and save exactly what the
// model holds.

#include "core/edit_buffer.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tav {
namespace {

using test::TemporaryFolder;

// What Redo puts back: the bytes after one undone edit or, after Undo All,
// the bytes and every state that undo steps back through from there.
struct Redo {
    std::vector<Byte> bytes;
    bool whole = false;
    std::vector<std::vector<Byte>> undos;
};

struct Model {
    std::vector<Byte> bytes;
    std::vector<std::vector<Byte>> undos;
    std::vector<Redo> redos;

    void edited(std::vector<Byte> before) {
        undos.push_back(std::move(before));
        redos.clear();
    }
};

std::vector<Byte> allOf(const EditBuffer& buffer) {
    std::vector<Byte> bytes(buffer.size);
    bytes.resize(buffer.read(buffer.baseAddress, buffer.size, bytes.data()));
    return bytes;
}

class Script {
public:
    // With combines, a step may also XOR or AND a range with a pattern.
    Script(unsigned seed, EditBuffer& buffer, Model& model, bool combines = false)
        : random_(seed), buffer_(buffer), model_(model), combines_(combines) {}

    // One random step; returns what it did, for the failure message.
    std::string step() {
        if (combines_ && below(5) == 0) {
            return combine(below(3) == 0 ? LensOperation::And : LensOperation::Xor);
        }
        const int pick = below(100);
        if (pick < 25) {
            return insert();
        }
        if (pick < 45) {
            return erase();
        }
        if (pick < 65) {
            return write();
        }
        if (pick < 75) {
            return fill();
        }
        if (pick < 90) {
            return undo();
        }
        if (pick < 99) {
            return redo();
        }
        return undoAll();
    }

private:
    int below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random_); }
    Size lengthUpTo(Size longest) {
        // Mostly short edits, now and then a long one.
        return below(10) == 0 ? 1 + static_cast<Size>(below(static_cast<int>(longest)))
                              : 1 + static_cast<Size>(below(16));
    }
    std::vector<Byte> someBytes(Size count) {
        std::vector<Byte> bytes(count);
        for (Byte& byte : bytes) {
            byte = static_cast<Byte>(below(256));
        }
        return bytes;
    }
    Size place(Size beyond) {
        return static_cast<Size>(below(static_cast<int>(model_.bytes.size() + beyond + 1)));
    }

    std::string insert() {
        const Size at = place(0);
        std::vector<Byte> bytes = someBytes(lengthUpTo(3000));
        std::string what = "insert " + std::to_string(bytes.size()) + " at " + std::to_string(at);
        std::vector<Byte> before = model_.bytes;
        model_.bytes.insert(model_.bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(),
                            bytes.end());
        model_.edited(std::move(before));
        EXPECT_TRUE(below(2) == 0 ? buffer_.insertBytes(at, bytes.size(), bytes.data())
                                  : buffer_.insertBytes(at, std::move(bytes)))
            << what << ": " << buffer_.lastError();
        return what;
    }
    std::string erase() {
        if (model_.bytes.empty()) {
            return "nothing to delete";
        }
        const Size at = place(0) % model_.bytes.size();
        const Size length = std::min<Size>(lengthUpTo(3000), model_.bytes.size() - at);
        std::string what = "delete " + std::to_string(length) + " at " + std::to_string(at);
        std::vector<Byte> before = model_.bytes;
        model_.bytes.erase(model_.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           model_.bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        model_.edited(std::move(before));
        EXPECT_TRUE(buffer_.deleteBytes(at, length)) << what << ": " << buffer_.lastError();
        return what;
    }
    // Overwrites, reaching past the end now and then (with a gap of zeros
    // when they start past it).
    void overwriteModel(Size at, const std::vector<Byte>& bytes) {
        if (model_.bytes.size() < at + bytes.size()) {
            model_.bytes.resize(at + bytes.size(), 0);
        }
        std::copy(bytes.begin(), bytes.end(), model_.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::string write() {
        const Size at = place(8);
        std::vector<Byte> bytes = someBytes(lengthUpTo(3000));
        std::string what = "write " + std::to_string(bytes.size()) + " at " + std::to_string(at);
        std::vector<Byte> before = model_.bytes;
        overwriteModel(at, bytes);
        model_.edited(std::move(before));
        EXPECT_TRUE(below(2) == 0 ? buffer_.addPatch(at, bytes.size(), bytes.data())
                                  : buffer_.addPatch(at, std::move(bytes)))
            << what;
        return what;
    }
    std::string fill() {
        const Size at = place(8);
        const Size length = lengthUpTo(5000);
        const std::vector<Byte> pattern = someBytes(1 + static_cast<Size>(below(5)));
        std::vector<Byte> bytes(length);
        for (Size index = 0; index < length; ++index) {
            bytes[index] = pattern[index % pattern.size()];
        }
        std::string what = "fill " + std::to_string(length) + " at " + std::to_string(at);
        std::vector<Byte> before = model_.bytes;
        overwriteModel(at, bytes);
        model_.edited(std::move(before));
        EXPECT_TRUE(buffer_.addFill(at, length, pattern.data(), pattern.size())) << what;
        return what;
    }
    // A range from within the data on, passing its end now and then (the
    // bytes there count as zeros), combined with a short pattern.
    std::string combine(LensOperation operation) {
        const Size at = place(0);
        const Size length = lengthUpTo(5000);
        const std::vector<Byte> pattern = someBytes(1 + static_cast<Size>(below(5)));
        std::string what = std::string(operation == LensOperation::Xor ? "xor " : "and ") +
                           std::to_string(length) + " at " + std::to_string(at);
        std::vector<Byte> before = model_.bytes;
        if (model_.bytes.size() < at + length) {
            model_.bytes.resize(at + length, 0);
        }
        for (Size index = 0; index < length; ++index) {
            Byte& byte = model_.bytes[at + index];
            const Byte with = pattern[index % pattern.size()];
            byte = static_cast<Byte>(operation == LensOperation::Xor ? byte ^ with : byte & with);
        }
        model_.edited(std::move(before));
        EXPECT_TRUE(buffer_.transformBytes(at, length, operation, pattern.data(), pattern.size()))
            << what << ": " << buffer_.lastError();
        return what;
    }
    std::string undo() {
        const bool undone = buffer_.undo();
        EXPECT_EQ(undone, !model_.undos.empty()) << "undo";
        if (!model_.undos.empty()) {
            model_.redos.push_back(Redo{std::move(model_.bytes), false, {}});
            model_.bytes = std::move(model_.undos.back());
            model_.undos.pop_back();
        }
        return "undo";
    }
    std::string redo() {
        const bool redone = buffer_.redo();
        EXPECT_EQ(redone, !model_.redos.empty()) << "redo";
        if (!model_.redos.empty()) {
            Redo back = std::move(model_.redos.back());
            model_.redos.pop_back();
            if (back.whole) {
                model_.undos = std::move(back.undos);
            } else {
                model_.undos.push_back(std::move(model_.bytes));
            }
            model_.bytes = std::move(back.bytes);
        }
        return "redo";
    }
    std::string undoAll() {
        const bool undone = buffer_.undoAll();
        EXPECT_EQ(undone, !model_.undos.empty()) << "undo all";
        if (!model_.undos.empty()) {
            std::vector<Byte> first = model_.undos.front();
            model_.redos.push_back(Redo{std::move(model_.bytes), true, std::move(model_.undos)});
            model_.undos.clear();
            model_.bytes = std::move(first);
        }
        return "undo all";
    }

private:
    std::mt19937 random_;
    EditBuffer& buffer_;
    Model& model_;
    bool combines_;
};

struct Case {
    Size length;
    unsigned seed;
    int steps;
};

void runScripts(const std::vector<Case>& cases, bool combines) {
    TemporaryFolder folder;
    for (const Case& c : cases) {
        std::vector<Byte> original(c.length);
        std::mt19937 bytes(c.seed * 7919U);
        for (Byte& byte : original) {
            byte = static_cast<Byte>(bytes());
        }
        const std::string path = folder.writeFile("source" + std::to_string(c.seed), original);
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
        Model model{original, {}, {}};
        Script script(c.seed, buffer, model, combines);
        std::vector<std::string> done;
        for (int step = 0; step < c.steps; ++step) {
            done.push_back(script.step());
            ASSERT_EQ(buffer.size, model.bytes.size())
                << "seed " << c.seed << " step " << step << ": " << done.back();
            if (c.length < 10000 || step % 16 == 0) {
                ASSERT_EQ(allOf(buffer), model.bytes)
                    << "seed " << c.seed << " step " << step << ": " << done.back();
            }
            if (step == c.steps / 2 || step == c.steps - 1) {
                const std::string saved =
                    folder.pathOf("saved" + std::to_string(c.seed) + "-" + std::to_string(step));
                ASSERT_TRUE(buffer.saveToFile(saved)) << buffer.lastError();
                ASSERT_EQ(folder.readFile(saved), model.bytes)
                    << "seed " << c.seed << " saved at step " << step;
                // The saved file is the new source: nothing to undo or redo.
                model.undos.clear();
                model.redos.clear();
                ASSERT_EQ(allOf(buffer), model.bytes);
            }
        }
    }
}

TEST(EditModel, RandomScriptsSaveWhatTheModelHolds) {
    runScripts({Case{0, 1, 1500}, Case{1, 2, 1000}, Case{100, 3, 1500}, Case{4096, 4, 1500},
                Case{70000, 5, 1000}, Case{70000, 6, 600}},
               false);
}

// XOR and AND lay lenses over the pieces: later writes must show above
// them, inserts and deletes cut them, undo and redo lay them back, stacked
// lenses combine in order, and a save works their bytes out.
TEST(EditModel, RandomScriptsWithXorAndAndSaveWhatTheModelHolds) {
    runScripts({Case{0, 11, 1500}, Case{1, 12, 1000}, Case{100, 13, 1500}, Case{4096, 14, 1500},
                Case{70000, 15, 1000}, Case{70000, 16, 600}},
               true);
}

} // namespace
} // namespace tav
