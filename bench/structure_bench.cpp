// Opening the structure tree of a 16 GiB file read as a repeat of sectors
// to its end, and paging down to its last sector: the cost must not grow
// with the file, which is a sparse file in $TMPDIR made for the run.

#include "structure/ksy_loader.h"
#include "structure/structure_tree.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr std::uint64_t SIXTEEN_GIB = std::uint64_t{16} << 30;

class FileBytes final : public tav::ByteSource {
public:
    explicit FileBytes(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY)) {}
    ~FileBytes() override { ::close(descriptor_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    [[nodiscard]] tav::Size size() const override { return SIXTEEN_GIB; }
    [[nodiscard]] tav::Size read(tav::Address address, tav::Size length,
                                 tav::Byte* destination) const override {
        const ssize_t count = ::pread(descriptor_, destination, length, static_cast<off_t>(address));
        return count < 0 ? 0 : static_cast<tav::Size>(count);
    }

private:
    int descriptor_;
};

const char* const DEFINITION = R"(meta:
  id: disk
  endian: le
seq:
  - id: sectors
    type: sector
    repeat: eos
types:
  sector:
    seq:
      - id: signature
        type: u4
      - id: body
        size: 506
      - id: check
        type: u2
)";

void openSixteenGibibyteRepeat(benchmark::State& state) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/tav-structure-bench.img";
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0 || ::ftruncate(descriptor, static_cast<off_t>(SIXTEEN_GIB)) != 0) {
        state.SkipWithError("cannot make the sparse file");
        return;
    }
    ::close(descriptor);
    const auto definition = tav::loadFormatDefinitionText(DEFINITION, "disk.ksy").definition;
    const FileBytes bytes(path);
    for (auto _ : state) {
        // What the panel does to show the tree and open the array's last page.
        tav::StructureTree tree(definition, bytes);
        tav::StructureNode& sectors = *tree.root().child(0);
        tav::StructureNode* node = &sectors;
        while (node->kind() != tav::StructureNode::Kind::Structure) {
            node = node->child(node->childCount() - 1);
        }
        benchmark::DoNotOptimize(node->childCount());
        benchmark::DoNotOptimize(node->child(0)->value());
    }
    ::unlink(path.c_str());
}
BENCHMARK(openSixteenGibibyteRepeat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
