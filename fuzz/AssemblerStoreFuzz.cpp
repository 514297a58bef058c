// The frame assembler and the store over arbitrary byte streams. Every completed frame must
// start with FF D8, end with FF D9, fit the frame buffer and be the stream's last bytes at the
// moment it completes; the store must write exactly that frame. A stream made of well-formed
// JPEG images and idle noise must complete each image exactly once, byte for byte, and nothing
// else. PushBytes, in runs of any length, must report and complete exactly what PushByte does.
// Any violation aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/ExifOrientation.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"
#include "support/AssemblerRuns.h"
#include "support/TempDir.h"
#include "support/TestFrames.h"

namespace {

namespace fs = std::filesystem;

// An input that starts with 00 is a header of two bytes and a stream with a run of zero bytes
// inserted in its middle, the second header byte times FILLER_STEP long. Frames can so reach
// the buffer's limit although inputs stay a few kilobytes long; zeros hold no marker, so the
// run only lengthens whatever frame is open. A rare header keeps the slow long streams rare.
constexpr std::uint8_t FILLER_HEADER = 0x00;
constexpr std::size_t FILLER_STEP = FRAME_BUFFER_SIZE / 64;
constexpr std::size_t MAX_FILLER_STEPS = 65;

// An input that starts with 01 describes images instead: see MakeImages.
constexpr std::uint8_t IMAGES_HEADER = 0x01;
// Segments that may come before and between scans; their payloads hold any bytes at all.
constexpr std::uint8_t SEGMENT_CODES[] = {0xE0, 0xE1, 0xDB, 0xC4, 0xC0, 0xC2, 0xDD, 0xFE};
constexpr std::uint8_t SOS = 0xDA;

[[noreturn]] void Fail(const char* pszWhat) {
    std::fprintf(stderr, "AssemblerStoreFuzz: %s\n", pszWhat);
    std::abort();
}

void Check(bool bHolds, const char* pszWhat) {
    if (!bHolds) {
        Fail(pszWhat);
    }
}

std::vector<std::uint8_t> MakeStream(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize < 2 || pData[0] != FILLER_HEADER) {
        return std::vector<std::uint8_t>(pData, pData + nSize);
    }
    const std::size_t nFiller = (pData[1] % MAX_FILLER_STEPS) * FILLER_STEP;
    const std::uint8_t* pBegin = pData + 2;
    const std::uint8_t* pMiddle = pBegin + (nSize - 2) / 2;
    std::vector<std::uint8_t> stream(pBegin, pMiddle);
    stream.insert(stream.end(), nFiller, 0);
    stream.insert(stream.end(), pMiddle, pData + nSize);
    return stream;
}

// Hands out the input's bytes, and zeros once they are used up.
class CInput {
public:
    CInput(const std::uint8_t* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}
    bool IsEmpty() const { return m_nSize == 0; }
    std::uint8_t Next() {
        if (m_nSize == 0) {
            return 0;
        }
        --m_nSize;
        return *m_pData++;
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
};

void AppendSegment(Bytes& image, std::uint8_t nCode, CInput& input) {
    const std::size_t nPayload = input.Next() % 64;
    const std::size_t nLength = nPayload + 2;
    image.insert(image.end(), {0xFF, nCode, static_cast<std::uint8_t>(nLength >> 8),
                               static_cast<std::uint8_t>(nLength & 0xFF)});
    for (std::size_t i = 0; i < nPayload; ++i) {
        image.push_back(input.Next());
    }
}

// Entropy-coded data: any bytes, each FF followed by a stuffed 00 or a restart marker.
void AppendCodedData(Bytes& image, CInput& input) {
    const std::size_t nCount = input.Next();
    for (std::size_t i = 0; i < nCount; ++i) {
        const std::uint8_t b = input.Next();
        image.push_back(b);
        if (b == 0xFF) {
            const std::uint8_t nRestart = input.Next() % 9;
            image.push_back(nRestart == 8 ? 0x00 : static_cast<std::uint8_t>(0xD0 + nRestart));
        }
    }
}

// FF D8, some segments, one to three scans with segments between them, FF D9.
Bytes MakeImage(CInput& input) {
    Bytes image = {0xFF, 0xD8};
    for (std::size_t n = input.Next() % 4; n > 0; --n) {
        AppendSegment(image, SEGMENT_CODES[input.Next() % std::size(SEGMENT_CODES)], input);
    }
    for (std::size_t nScans = 1 + input.Next() % 3; nScans > 0; --nScans) {
        AppendSegment(image, SOS, input);
        AppendCodedData(image, input);
        if (nScans > 1 && input.Next() % 2 == 0) {
            AppendSegment(image, SEGMENT_CODES[input.Next() % std::size(SEGMENT_CODES)], input);
        }
    }
    image.insert(image.end(), {0xFF, 0xD9});
    return image;
}

// Idle noise and well-formed images in turn, until the input is used up; the images are the
// frames the stream must complete.
Bytes MakeImages(const std::uint8_t* pData, std::size_t nSize, std::vector<Bytes>& images) {
    CInput input(pData, nSize);
    Bytes stream;
    while (!input.IsEmpty()) {
        const std::size_t nNoise = input.Next() % 64;
        Append(stream, MakeNoise(nNoise, input.Next()));
        images.push_back(MakeImage(input));
        Append(stream, images.back());
    }
    return stream;
}

// Pairs of FF D9 until one is passed over or completes a frame: the assembler is then idle,
// whatever state the input left it in (a segment's payload takes FF D9 as data).
void MakeIdle(CFrameAssembler& assembler) {
    for (;;) {
        assembler.PushByte(0xFF);
        const PushResult result = assembler.PushByte(0xD9);
        if (!result.bProgress || result.bFrameComplete) {
            return;
        }
    }
}

// Hands the stream to one assembler in runs through PushBytes and to another byte by byte, in
// pieces whose lengths follow from nSeed, now and then the whole rest: after every run both
// must report and hold the same. Leaves both idle, as the main assembler.
void CheckRunsAgree(const Bytes& stream, std::uint32_t nSeed) {
    static CFrameAssembler runs;
    static CFrameAssembler bytes;
    std::uint32_t nState = nSeed;
    for (std::size_t nPos = 0; nPos < stream.size();) {
        nState = nState * 1664525u + 1013904223u;
        const std::size_t nPiece = (nState >> 28) == 0 ? stream.size() : 1 + (nState >> 16) % 700;
        const std::size_t nEnd = std::min(stream.size(), nPos + nPiece);
        while (nPos < nEnd) {
            const PushRunResult got = runs.PushBytes(&stream[nPos], nEnd - nPos);
            const PushRunResult want = ByteByByte(bytes, &stream[nPos], nEnd - nPos);
            Check(got.nTaken == want.nTaken, "PushBytes took another number of bytes");
            Check(got.bProgress == want.bProgress &&
                      (!want.bProgress || got.nProgressPos == want.nProgressPos),
                  "PushBytes reported other progress");
            Check(got.bFrameStarted == want.bFrameStarted, "PushBytes reported another start");
            Check(got.bFrameComplete == want.bFrameComplete, "PushBytes completed otherwise");
            Check(runs.IsReceiving() == bytes.IsReceiving() &&
                      runs.GetFrameLength() == bytes.GetFrameLength(),
                  "PushBytes left another frame open");
            Check(!want.bFrameComplete ||
                      std::memcmp(runs.GetFrameData(), bytes.GetFrameData(),
                                  static_cast<std::size_t>(bytes.GetFrameLength())) == 0,
                  "PushBytes completed another frame");
            nPos += want.nTaken;
        }
    }
    MakeIdle(runs);
    MakeIdle(bytes);
}

// Reads the file back, compares it with the frame and removes it, so the disk never fills.
void CheckSavedFile(const std::string& strName, const std::uint8_t* pFrame, std::int32_t nLength) {
    std::ifstream file(strName, std::ios::binary);
    Check(static_cast<bool>(file), "the saved file cannot be opened");
    const std::vector<std::uint8_t> saved((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    file.close();
    Check(saved.size() == static_cast<std::size_t>(nLength), "the saved file has another length");
    Check(std::memcmp(saved.data(), pFrame, saved.size()) == 0, "the saved file differs");
    Check(std::remove(strName.c_str()) == 0, "the saved file cannot be removed");
}

void CheckFrame(const std::vector<std::uint8_t>& stream, std::size_t nPos,
                const std::uint8_t* pFrame, std::int32_t nLength) {
    Check(nLength >= 4, "a frame shorter than FF D8 FF D9");
    Check(nLength <= FRAME_BUFFER_SIZE, "a frame larger than the buffer");
    Check(pFrame[0] == 0xFF && pFrame[1] == 0xD8, "a frame that does not start with FF D8");
    Check(pFrame[nLength - 2] == 0xFF && pFrame[nLength - 1] == 0xD9,
          "a frame that does not end with FF D9");
    const std::size_t nLen = static_cast<std::size_t>(nLength);
    Check(nLen <= nPos + 1, "a frame longer than the stream so far");
    Check(std::memcmp(pFrame, stream.data() + nPos + 1 - nLen, nLen) == 0,
          "a frame that is not the stream's last bytes");
}

bool IsPathFlag(const std::string& strFlag) {
    return strFlag == "-artifact_prefix=" || strFlag == "-exact_artifact_path=" ||
           strFlag == "-dict=";
}

// libFuzzer reads its arguments after this call: paths given relative to the directory the
// fuzzer was started in are made absolute, and crash files go there unless told otherwise.
void AbsoluteArguments(int* pArgc, char*** pArgv) {
    static std::vector<std::string> args;
    static std::vector<char*> argv;
    bool bArtifactPrefix = false;
    for (int i = 0; i < *pArgc; ++i) {
        std::string strArg = (*pArgv)[i];
        const std::size_t nEquals = strArg.find('=');
        if (i > 0 && strArg[0] != '-') {
            strArg = fs::absolute(strArg).string();
        } else if (nEquals != std::string::npos && nEquals + 1 < strArg.size() &&
                   IsPathFlag(strArg.substr(0, nEquals + 1))) {
            strArg =
                strArg.substr(0, nEquals + 1) + fs::absolute(strArg.substr(nEquals + 1)).string();
        }
        bArtifactPrefix = bArtifactPrefix || strArg.starts_with("-artifact_prefix=");
        args.push_back(strArg);
    }
    if (!bArtifactPrefix) {
        args.push_back("-artifact_prefix=" + (fs::current_path() / "").string());
    }
    for (std::string& strArg : args) {
        argv.push_back(strArg.data());
    }
    argv.push_back(nullptr);
    *pArgc = static_cast<int>(args.size());
    *pArgv = argv.data();
}

// The run's folder for the saved frames: the fuzzer's entry points take no context of ours.
std::unique_ptr<CTempDir>& WorkDir() {
    static std::unique_ptr<CTempDir> pWorkDir;
    return pWorkDir;
}

}  // namespace

// Each run saves into a folder of its own under the temporary directory; a run that ends
// normally removes it.
extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
    AbsoluteArguments(pArgc, pArgv);
    try {
        WorkDir() = std::make_unique<CTempDir>("fuzz");
    } catch (const std::exception& e) {
        Fail(("cannot make the working directory: " + std::string(e.what())).c_str());
    }
    std::atexit([] { WorkDir().reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const bool bImages = nSize > 0 && pData[0] == IMAGES_HEADER;
    std::vector<Bytes> images;
    const Bytes stream =
        bImages ? MakeImages(pData + 1, nSize - 1, images) : MakeStream(pData, nSize);
    // One assembler for the whole run: a new one per input costs its 320 KB buffer, which is
    // most of the run's time. Each input leaves it idle again (see the end).
    static CFrameAssembler assembler;
    CFrameStore store(WorkDir()->Path());
    std::size_t nImage = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const PushResult result = assembler.PushByte(stream[i]);
        if (result.bProgress) {
            Check(result.nProgressPos >= 0 && result.nProgressPos <= 99, "progress out of range");
        }
        if (!result.bFrameComplete) {
            continue;
        }
        Check(result.bProgress, "a completing byte that was not copied");
        const std::uint8_t* pFrame = assembler.GetFrameData();
        const std::int32_t nLength = assembler.GetFrameLength();
        CheckFrame(stream, i, pFrame, nLength);
        // Every frame the line can make meets the orientation reader as the preview hands it
        // over: a read past its end is the sanitizer's to catch.
        static_cast<void>(ReadExifOrientation(
            std::span<const std::uint8_t>(pFrame, static_cast<std::size_t>(nLength))));
        if (bImages) {
            Check(nImage < images.size(), "more frames than images");
            Check(Bytes(pFrame, pFrame + nLength) == images[nImage++],
                  "a frame that is not one image");
        }
        // The folder is the run's own: a file error there is a fault of the store.
        const Outcome saved = store.SaveFrame(pFrame, nLength);
        Check(static_cast<bool>(saved), saved.strLine.c_str());
        CheckSavedFile(store.GetLastPath(), pFrame, nLength);
    }
    Check(nImage == images.size(), "an image that did not complete");
    MakeIdle(assembler);
    CheckRunsAgree(stream, static_cast<std::uint32_t>(nSize) * 2654435761u +
                               (nSize > 0 ? pData[nSize - 1] : 0u));
    return 0;
}
