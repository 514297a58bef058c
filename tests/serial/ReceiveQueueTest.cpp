#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "serial/ReceiveQueue.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Copy(std::span<const std::uint8_t> run) {
    return Bytes(run.begin(), run.end());
}

// A run stays as it was while the reader appends behind it, and what a consume leaves is
// served first.
TEST(ReceiveQueue, RunStaysInPlaceUntilConsumedAndTheRestComesFirst) {
    CReceiveQueue queue;
    EXPECT_TRUE(queue.PeekRun().empty());
    const Bytes first = {1, 2, 3, 4, 5};
    queue.Append(first.data(), first.size());
    const std::span<const std::uint8_t> run = queue.PeekRun();
    ASSERT_EQ(Copy(run), first);
    const Bytes second = {6, 7};
    queue.Append(second.data(), second.size());
    EXPECT_EQ(Copy(run), first);
    EXPECT_EQ(queue.GetCount(), 7u);

    queue.ConsumeRun(2);
    EXPECT_EQ(queue.GetCount(), 5u);
    EXPECT_EQ(Copy(queue.PeekRun()), (Bytes{3, 4, 5}));
    queue.ConsumeRun(1);
    queue.ConsumeRun(0);
    EXPECT_EQ(Copy(queue.PeekRun()), (Bytes{4, 5}));
    queue.ConsumeRun(2);
    EXPECT_EQ(Copy(queue.PeekRun()), second);
    queue.ConsumeRun(2);
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_TRUE(queue.PeekRun().empty());
}

// Appends, runs taken in part and single bytes, mixed at random: every byte comes out once,
// in order.
TEST(ReceiveQueue, RunsAndSingleBytesMixedKeepEveryByteInOrder) {
    std::mt19937 random(5);
    CReceiveQueue queue;
    Bytes sent;
    Bytes received;
    for (int nStep = 0; nStep < 20000; ++nStep) {
        switch (random() % 3) {
            case 0: {
                Bytes piece(random() % 50);
                for (std::uint8_t& b : piece) {
                    b = static_cast<std::uint8_t>(sent.size() + (&b - piece.data()));
                }
                queue.Append(piece.data(), piece.size());
                sent.insert(sent.end(), piece.begin(), piece.end());
                break;
            }
            case 1: {
                const std::span<const std::uint8_t> run = queue.PeekRun();
                const std::size_t nTake = run.empty() ? 0 : random() % (run.size() + 1);
                received.insert(received.end(), run.begin(),
                                run.begin() + static_cast<std::ptrdiff_t>(nTake));
                queue.ConsumeRun(nTake);
                break;
            }
            default: {  // a single byte, as a slice that ends at once takes it
                const std::span<const std::uint8_t> run = queue.PeekRun();
                if (!run.empty()) {
                    received.push_back(run.front());
                    queue.ConsumeRun(1);
                }
                break;
            }
        }
        ASSERT_EQ(queue.GetCount(), sent.size() - received.size());
    }
    for (std::span<const std::uint8_t> run = queue.PeekRun(); !run.empty(); run = queue.PeekRun()) {
        received.insert(received.end(), run.begin(), run.end());
        queue.ConsumeRun(run.size());
    }
    EXPECT_EQ(received, sent);
}

}  // namespace

// A line error marks the bytes appended with it and the next bytes appended, as runs of their
// own, whenever the window takes them: the rest of the stream stays sound.
TEST(ReceiveQueue, LineErrorMarksItsBytesAndTheNextOnesWhateverTheRunsTaken) {
    std::mt19937 random(11);
    CReceiveQueue queue;
    std::vector<bool> expected;  // for each byte appended: damaged
    std::vector<bool> seen;
    bool bCarry = false;
    const auto take = [&](std::size_t nMost) {
        const std::span<const std::uint8_t> run = queue.PeekRun();
        const std::size_t nTake = std::min(run.size(), nMost);
        seen.insert(seen.end(), nTake, queue.IsRunDamaged());
        queue.ConsumeRun(nTake);
    };
    for (int nStep = 0; nStep < 5000; ++nStep) {
        if (random() % 2 == 0) {
            const Bytes piece(random() % 40);
            const bool bError = random() % 8 == 0;
            queue.Append(piece.data(), piece.size(), bError);
            const bool bDamaged = bError || bCarry;
            expected.insert(expected.end(), piece.size(), bDamaged);
            bCarry = bError || (bCarry && piece.empty());
        } else {
            take(random() % 60);
        }
    }
    while (queue.GetCount() > 0) {
        take(SIZE_MAX);
    }
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_EQ(seen, expected);
    EXPECT_NE(std::count(expected.begin(), expected.end(), true), 0);
}
