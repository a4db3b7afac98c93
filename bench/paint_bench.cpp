// Painting one full-screen pane: 1920 x 1080 pixels of rows with a
// selection, patches and a bookmark in view, into an image as the widget's
// backing store would receive it.
#include "core/buffer_pane.h"
#include "pane/qt/pane_painter.h"
#include "settings/settings.h"
#include "window/qt/display_resources.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Makes a 1 MiB file whose byte i is i * 7 modulo 256, so all 256 values recur in every 256 bytes.
// The caller removes it.
std::string writeSample() {
    char path[] = "/tmp/tav_paint_benchXXXXXX";
    const int descriptor = mkstemp(path);
    std::vector<unsigned char> bytes(1 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7);
    }
    if (descriptor < 0 ||
        write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    close(descriptor);
    return path;
}

// Sets up everything before the loop, so an iteration times only the painter's work on an image
// that is reused.
void paintFullScreenPane(benchmark::State& run, int wordSize, bool differences) {
    const std::string path = writeSample();
    tav::BufferPane buffer;
    tav::EditBuffer other;
    if (!buffer.open(tav::openFileSource(path), path) || !other.open(tav::openFileSource(path), path)) {
        run.SkipWithError("cannot open the sample file");
        return;
    }
    // 145 patches go into each buffer, 55 bytes apart. The shift of 0x400 is no multiple of 55, so
    // the two sets never overlap and the buffers differ at both.
    for (tav::Address address = 0x100; address < 0x2000; address += 0x37) {
        const tav::Byte patch[3] = {0x90, 0x90, 0xC3};
        other.addPatch(address, 3, patch);
        buffer.addPatch(address + 0x400, 3, patch);
    }
    // Covers 0x200 to 0x4FF and so ends just before this buffer's first patch at 0x500.
    buffer.view().setSelection(0x200, 0x300);
    buffer.view().insertBookmark(0x900, 0x80);
    tav::Settings settings;
    tav::applySettingsDefaults(settings, 6);
    settings.wordSize = wordSize;
    settings.offsetSize = 3;

    tav::PanePainter painter;
    tav::PanePaintRequest request;
    request.buffer = &buffer;
    // The other buffer is opened and patched in either case; only this pointer decides whether the
    // painter gets it.
    request.other = differences ? &other : nullptr;
    request.colors = &settings;
    request.layout = tav::paneLayoutFrom(settings);
    request.font = tav::displayResources().normalFont;
    request.clientSize = QSize(1920, 1080);
    QImage image(request.clientSize, QImage::Format_ARGB32_Premultiplied);
    tav::Size bytesPerRow = 0;
    for (auto _ : run) {
        QPainter target(&image);
        bytesPerRow = painter.paint(target, request).bytesPerRow;
        // Ends painting before the pixels are handed to DoNotOptimize, which keeps the drawing
        // from counting as unused.
        target.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    run.counters["bytesPerRow"] = static_cast<double>(bytesPerRow);
    std::remove(path.c_str());
}

void BM_PaintFullScreenPane(benchmark::State& run) {
    paintFullScreenPane(run, 1, false);
}
void BM_PaintFullScreenPaneWithDifferences(benchmark::State& run) {
    paintFullScreenPane(run, 1, true);
}
// Also passes the other buffer, so its time compares with the differences run, not with the plain
// one.
void BM_PaintFullScreenPaneWordSize4(benchmark::State& run) {
    paintFullScreenPane(run, 4, true);
}

BENCHMARK(BM_PaintFullScreenPane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFullScreenPaneWithDifferences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFullScreenPaneWordSize4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. The 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
