/*
 * Checks the faults CLineFaults brings into a simulated line: end markers cut from images,
 * requests ignored, and bytes dropped at random. The first two depend only on a running number
 * that the caller passes in, counted from 1 here. Dropping is random but seeded, so it is tested
 * by statistical bounds, by the order of the surviving bytes and by repeating a run with the same
 * seed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/camsim/LineFaults.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes IMAGE{0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9};

TEST(LineFaultsTest, EveryNthImageLosesItsEndMarkerAndNoOther) {
    for (const std::int64_t nEvery : {0, 1, 2, 3}) {
        const CLineFaults faults(LineFaultSettings{nEvery, 0, 0.0});
        for (std::int64_t nImage = 1; nImage <= 7; ++nImage) {
            Bytes image = IMAGE;
            // Zero turns the fault off, and testing it first also avoids a division by zero. With
            // nEvery 3, images 3 and 6 of the seven are cut.
            const bool bCut = nEvery > 0 && nImage % nEvery == 0;
            EXPECT_EQ(faults.CutEndMarker(image, nImage), bCut) << nEvery << ", image " << nImage;
            EXPECT_EQ(image, bCut ? Bytes(IMAGE.begin(), IMAGE.end() - 2) : IMAGE);
        }
    }
}

TEST(LineFaultsTest, AnImageWithoutEndMarkerIsLeftAlone) {
    const CLineFaults faults(LineFaultSettings{1, 0, 0.0});
    // An interval of 1 makes each image due, so only the missing FF D9 can prevent the cut: no
    // bytes, one byte, and a D9 not preceded by FF.
    for (const Bytes& bytes : {Bytes{}, Bytes{0xD9}, Bytes{0xFF, 0xD8, 0x00, 0xD9}}) {
        Bytes image = bytes;
        EXPECT_FALSE(faults.CutEndMarker(image, 1));
        EXPECT_EQ(image, bytes);
    }
}

TEST(LineFaultsTest, EveryNthRequestIsIgnored) {
    const CLineFaults never(LineFaultSettings{0, 0, 0.0});
    const CLineFaults seventh(LineFaultSettings{0, 7, 0.0});
    for (std::int64_t nRequest = 1; nRequest <= 30; ++nRequest) {
        EXPECT_FALSE(never.IgnoresRequest(nRequest));
        EXPECT_EQ(seventh.IgnoresRequest(nRequest), nRequest % 7 == 0) << nRequest;
    }
}

Bytes Counting(std::size_t nSize) {
    Bytes bytes(nSize);
    for (std::size_t i = 0; i < nSize; ++i) {
        // Values run from 0 to 250 and start over, so equal bytes are 251 places apart and a
        // misplaced byte shows up.
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}

TEST(LineFaultsTest, NothingIsDroppedAtRateZero) {
    CLineFaults faults(LineFaultSettings{});
    Bytes bytes = Counting(100000);
    EXPECT_EQ(faults.DropBytes(bytes), 0u);
    EXPECT_EQ(bytes, Counting(100000));
}

TEST(LineFaultsTest, DropsAboutTheRateInOrderAndRepeatablyForASeed) {
    struct Case {
        double dRate;
        std::size_t nLeast;  // six standard deviations either side of a million times the rate
        std::size_t nMost;
    };
    // For a rate of 0.001 the mean is 1000 and the deviation sqrt(1000000 * 0.001 * 0.999), about
    // 31.6; six of them are 190, hence 810 to 1190.
    for (const Case c :
         {Case{0.001, 810, 1190}, Case{0.1, 98200, 101800}, Case{0.5, 497000, 503000}}) {
        const Bytes sent = Counting(1000000);
        Bytes first = sent;
        Bytes again = sent;
        Bytes otherSeed = sent;
        CLineFaults faults(LineFaultSettings{0, 0, c.dRate, 42});
        const std::size_t nDropped = faults.DropBytes(first);
        EXPECT_GE(nDropped, c.nLeast) << c.dRate;
        EXPECT_LE(nDropped, c.nMost) << c.dRate;
        EXPECT_EQ(first.size(), sent.size() - nDropped);
        // What is left is the sent bytes in their order with gaps: matched greedily, the gaps
        // add up to no more than what was dropped (a byte out of order costs a whole cycle).
        std::size_t nAt = 0;
        for (const std::uint8_t b : first) {
            while (nAt < sent.size() && sent[nAt] != b) {
                ++nAt;
            }
            ++nAt;
        }
        // nAt less the matched bytes is the number skipped. A byte that finds no match drives nAt
        // past the end of sent, which makes the difference exceed nDropped. Bytes lost at the very
        // end are not skipped over, so the difference may be smaller.
        EXPECT_LE(nAt - first.size(), nDropped) << c.dRate;
        CLineFaults(LineFaultSettings{0, 0, c.dRate, 42}).DropBytes(again);
        EXPECT_EQ(again, first);
        CLineFaults(LineFaultSettings{0, 0, c.dRate, 43}).DropBytes(otherSeed);
        EXPECT_NE(otherSeed, first);
    }
}

}  // namespace
