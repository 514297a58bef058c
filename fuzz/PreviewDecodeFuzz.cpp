// The preview's decoding of arbitrary bytes: it must never crash, and what it gives is either
// nothing or a picture of the size its stored size and the target call for.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/qt/JpegDecoder.h"

namespace {

// About the preview frame's size in the window.
const QSize TARGET(322, 242);

}  // namespace

// The JPEG reader is a plugin, which Qt loads through the application object; the fuzzer runs
// without a display.
extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int nArgc = 1;
    static char szName[] = "PreviewDecodeFuzz";
    static char* argv[] = {szName, nullptr};
    static QGuiApplication application(nArgc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    const QImage picture = CJpegDecoder::Decode(pData, static_cast<std::int32_t>(nSize), TARGET);
    if (picture.isNull()) {
        return 0;
    }
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(pData),
                                           static_cast<qsizetype>(nSize)));
    buffer.open(QIODevice::ReadOnly);
    const QSize expected = CJpegDecoder::DecodeSize(QImageReader(&buffer, "jpeg").size(), TARGET);
    if (picture.size() != expected) {
        std::fprintf(stderr, "PreviewDecodeFuzz: a picture of %dx%d, not %dx%d\n", picture.width(),
                     picture.height(), expected.width(), expected.height());
        std::abort();
    }
    return 0;
}
