// What showing one picture costs the window thread: the real preview decoding a camera's JPEG
// and drawing it into the frame, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdint>

#include "app/qt/QtDialogHost.h"
#include "support/TestImages.h"

namespace {

void BM_ShowJpeg(benchmark::State& state, const char* pszImage) {
    const Bytes jpeg = ReadTestImage(pszImage);
    CQtDialogHost host;
    host.show();
    const QSize frame = host.findChild<QWidget*>("IDC_PREVIEW")->size();
    for (auto _ : state) {
        if (!host.ShowJpeg(jpeg.data(), static_cast<std::int32_t>(jpeg.size()))) {
            state.SkipWithError("the picture did not decode");
            return;
        }
    }
    state.SetLabel(std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " frame");
}

BENCHMARK_CAPTURE(BM_ShowJpeg, plasma_320x240, "plasma_320x240.jpg")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShowJpeg, plasma_640x480, "plasma_640x480.jpg")->Unit(benchmark::kMicrosecond);

}  // namespace

// The preview is a widget: it needs the application object, here on the display-less platform.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
