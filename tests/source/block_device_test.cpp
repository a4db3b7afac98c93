// A disk as source and as save target, on a loop device over a file in a
// temporary folder (needs root and loop devices; skipped elsewhere).

#include "source/file_source.h"
#include "source/safe_save.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace tav {
namespace {

using test::countingBytes;
using test::TemporaryFolder;

// Runs FileSource and saveFile against a real block device and checks the outcome from the other
// side. SetUp fills a backing file with a counting pattern and attaches a LoopDevice to it; the
// tests open and save through the device's path, while diskBytes reads the backing file. The
// length is 128 sectors of 512 bytes, so the device, whose capacity counts whole sectors, shows
// all of the file.
constexpr Size DISK_LENGTH = 64 * 1024;

// A loop device that goes away when its last descriptor closes.
class LoopDevice {
public:
    // Failure does not throw: device_ stays at -1 and reason_ says why, so the fixture can skip
    // the test rather than fail it.
    explicit LoopDevice(const std::string& backingFile) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) {
            reason_ = std::string("/dev/loop-control: ") + std::strerror(errno);
            return;
        }
        // This names a free number but reserves nothing. If another process attaches to that
        // device first, the configure call below fails and the test is skipped.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        ::close(control);
        if (number < 0) {
            reason_ = std::string("no free loop device: ") + std::strerror(errno);
            return;
        }
        path_ = "/dev/loop" + std::to_string(number);
        const int backing = ::open(backingFile.c_str(), O_RDWR | O_CLOEXEC);
        device_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(backing);
        // With this flag the kernel detaches the file at the last close, so a test process that
        // dies before the destructor runs leaves no device attached.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (backing < 0 || device_ < 0 || ::ioctl(device_, LOOP_CONFIGURE, &config) != 0) {
            reason_ = path_ + ": " + std::strerror(errno);
            if (device_ >= 0) {
                ::close(device_);
                // ready() and the destructor look at device_ alone, so the reset both marks the
                // failure and prevents a second close.
                device_ = -1;
            }
        }
        // An attached device keeps its own reference to the file, so this descriptor is no longer
        // needed, whether configuring worked or not.
        if (backing >= 0) {
            ::close(backing);
        }
    }
    ~LoopDevice() {
        if (device_ >= 0) {
            ::ioctl(device_, LOOP_CLR_FD, 0);
            ::close(device_);
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    [[nodiscard]] bool ready() const { return device_ >= 0; }
    [[nodiscard]] const std::string& reason() const { return reason_; }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    int device_ = -1;
    std::string path_;
    std::string reason_;
};

class BlockDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test meets a null loop.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "loop devices need root";
        }
        backing = folder.writeFile("disk.img", countingBytes(DISK_LENGTH));
        loop = std::make_unique<LoopDevice>(backing);
        if (!loop->ready()) {
            GTEST_SKIP() << "no loop device: " << loop->reason();
        }
    }

    // The disk's bytes as the file under it holds them.
    [[nodiscard]] std::vector<Byte> diskBytes() const { return folder.readFile("disk.img"); }

    // Members are destroyed in reverse order, so loop lets go of the backing file before folder is
    // destroyed.
    TemporaryFolder folder;
    std::string backing;
    std::unique_ptr<LoopDevice> loop;
};

TEST_F(BlockDevice, OpensWithTheDisksCapacity) {
    std::string error;
    auto disk = FileSource::open(loop->path(), error);
    ASSERT_NE(disk, nullptr) << error;
    EXPECT_TRUE(disk->isBlockDevice());
    EXPECT_EQ(disk->length(), DISK_LENGTH);
    Byte bytes[8] = {};
    // From 65532 on only 4 of the 8 bytes asked for exist; the last lies at 65535, whose low byte
    // is 0xFF.
    EXPECT_EQ(disk->read(DISK_LENGTH - 4, sizeof bytes, bytes), 4U);
    EXPECT_EQ(bytes[3], static_cast<Byte>(DISK_LENGTH - 1));
}

TEST_F(BlockDevice, SavingOntoItselfWritesThePatchesInPlace) {
    std::string error;
    auto disk = FileSource::open(loop->path(), error);
    ASSERT_NE(disk, nullptr) << error;
    const Byte patch[3] = {0xA1, 0xA2, 0xA3};
    auto saved = saveFile(loop->path(), disk.get(), {{100, sizeof patch, patch}}, error);
    ASSERT_NE(saved, nullptr) << error;
    EXPECT_EQ(saved->length(), DISK_LENGTH);
    std::vector<Byte> expected = countingBytes(DISK_LENGTH);
    std::memcpy(expected.data() + 100, patch, sizeof patch);
    // Bytes written to a device can wait in its cache, and the backing file shows them only once
    // they are flushed, so this comparison relies on the save having done that.
    EXPECT_EQ(diskBytes(), expected);
}

TEST_F(BlockDevice, SavingAFileOntoTheDiskCopiesItThere) {
    const std::string image = folder.writeFile("image.bin", countingBytes(1000, 0x80));
    std::string error;
    auto file = FileSource::open(image, error);
    ASSERT_NE(file, nullptr) << error;
    const Byte patch[1] = {0xFF};
    // The source is another file this time, so its 1000 bytes go over the start of the disk with
    // the patch on top: offset 0 ends as 0xFF, and offsets 1000 to 65535 keep the old pattern.
    ASSERT_NE(saveFile(loop->path(), file.get(), {{0, 1, patch}}, error), nullptr) << error;
    std::vector<Byte> expected = countingBytes(DISK_LENGTH);
    const auto copied = countingBytes(1000, 0x80);
    std::copy(copied.begin(), copied.end(), expected.begin());
    expected[0] = 0xFF;
    EXPECT_EQ(diskBytes(), expected) << "the file's bytes over the start, the rest of the disk as it was";

    // A write past the disk's end fails and says so.
    EXPECT_EQ(saveFile(loop->path(), nullptr, {{DISK_LENGTH, 1, patch}}, error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace tav
