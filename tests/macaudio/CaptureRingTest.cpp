// The capture's ring between a scripted writer (standing in for the sound server's thread) and
// the reader (the AirPlay sender's audio thread): what is kept, trimmed, held back while
// priming, counted as an underrun, faded in, and counted as signal.

#include "macaudio/CaptureRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

constexpr int kPacket = 352; // frames the sender asks for at a time

// A value that tells frame i apart from its neighbours (never 0).
qint16 marker(std::size_t i)
{
    return static_cast<qint16>(i % 30000 + 1);
}

// Writes frames whose left and right samples are marker(first + i) and its negative, in blocks.
void writeMarked(CaptureRing &ring, std::size_t first, std::size_t frames, std::size_t block = 1024)
{
    std::vector<qint16> samples;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(block, frames - done);
        samples.clear();
        for (std::size_t i = 0; i < n; ++i) {
            samples.push_back(marker(first + done + i));
            samples.push_back(static_cast<qint16>(-marker(first + done + i)));
        }
        ring.write(samples.data(), n);
        done += n;
    }
}

void writeConstant(CaptureRing &ring, qint16 value, std::size_t frames)
{
    const std::vector<qint16> samples(2 * frames, value);
    ring.write(samples.data(), frames);
}

std::vector<qint16> readFrames(CaptureRing &ring, int frames, int *delivered)
{
    std::vector<qint16> out(2 * std::size_t(frames), 0);
    *delivered = ring.read(out, frames);
    return out;
}

// A started ring at full gain: a fade-in of 0 s reaches it with the first frame.
void start(CaptureRing &ring)
{
    ring.reset();
    ring.fadeIn(0);
}

TEST(CaptureRingTest, AFullRingKeepsTheNewestFramesAndALongBacklogIsCutToItsNewest)
{
    struct Case {
        const char *what;
        std::size_t written;
        std::size_t keptForReading; // frames left for the reader after its first read's trim
        quint64 droppedByRing;
    };
    const Case cases[] = {
        {"0.25 s is not yet too long", 11025, 11025, 0},
        {"0.3 s keeps its newest 0.06 s", 13230, 2646, 0},
        {"200 000 frames overflow the ring", 200000, 2646, 8000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CaptureRing ring;
        start(ring);
        writeMarked(ring, 0, c.written);
        EXPECT_EQ(ring.levels().framesCaptured, c.written);
        EXPECT_EQ(ring.levels().framesDropped, c.droppedByRing);

        int delivered = 0;
        const std::vector<qint16> out = readFrames(ring, kPacket, &delivered);
        ASSERT_EQ(delivered, kPacket);
        const std::size_t oldestKept = c.written - c.keptForReading;
        EXPECT_EQ(out[0], marker(oldestKept)) << "not the oldest frame left after the trim";
        EXPECT_EQ(out[1], -marker(oldestKept)) << "left and right swapped or mixed";
        EXPECT_EQ(out[2 * (kPacket - 1)], marker(oldestKept + kPacket - 1));
        EXPECT_EQ(ring.levels().framesDropped, c.written - c.keptForReading);
        EXPECT_EQ(ring.levels().underruns, 0);
    }
}

TEST(CaptureRingTest, ReadsWaitUntilEnoughIsBufferedAndAShortReadPrimesAgain)
{
    CaptureRing ring;
    start(ring);
    int delivered = -1;
    readFrames(ring, kPacket, &delivered);
    EXPECT_EQ(delivered, 0) << "an empty ring at the start";

    writeMarked(ring, 0, 1763); // just under 0.04 s
    readFrames(ring, kPacket, &delivered);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(ring.levels().underruns, 0) << "waiting while priming is no underrun";

    writeMarked(ring, 1763, 1);
    std::vector<qint16> out = readFrames(ring, 1764, &delivered);
    EXPECT_EQ(delivered, 1764);
    EXPECT_EQ(out[2 * 1763], marker(1763));

    // Priming has ended: an empty ring is an underrun, and priming starts again.
    readFrames(ring, kPacket, &delivered);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(ring.levels().underruns, 1);
    writeMarked(ring, 1764, 100);
    readFrames(ring, kPacket, &delivered);
    EXPECT_EQ(delivered, 0) << "priming again after the underrun";
    EXPECT_EQ(ring.levels().underruns, 1);

    // A read that finds only part of what it asks for writes that part and counts one underrun.
    writeMarked(ring, 1864, 1800);
    out = readFrames(ring, 1000, &delivered);
    EXPECT_EQ(delivered, 1000);
    out = readFrames(ring, 1000, &delivered);
    EXPECT_EQ(delivered, 900);
    EXPECT_EQ(out[0], marker(2764));
    EXPECT_EQ(out[2 * 899], marker(3663));
    EXPECT_EQ(out[2 * 900], 0) << "wrote past what it had";
    EXPECT_EQ(ring.levels().underruns, 2);
    readFrames(ring, kPacket, &delivered);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(ring.levels().underruns, 2) << "the short read started priming again";
}

TEST(CaptureRingTest, TheGainClimbsFromSilenceOverTheFadeInAndThenStays)
{
    // Packets are written and read in step, as in real time, for 1.6 s of full-scale sound.
    const auto play = [](CaptureRing &ring, int packets) {
        std::vector<qint16> heard;
        writeConstant(ring, 32767, 1764);
        for (int p = 0; p < packets; ++p) {
            writeConstant(ring, 32767, kPacket);
            int delivered = 0;
            const std::vector<qint16> out = readFrames(ring, kPacket, &delivered);
            EXPECT_EQ(delivered, kPacket);
            for (int i = 0; i < 2 * delivered; i += 2)
                heard.push_back(out[std::size_t(i)]);
        }
        return heard;
    };

    CaptureRing silent;
    silent.reset();
    for (const qint16 sample : play(silent, 20))
        ASSERT_EQ(sample, 0) << "sound without a fade-in";

    CaptureRing ring;
    ring.reset();
    ring.fadeIn(1.5);
    const std::vector<qint16> heard = play(ring, 200);
    // Frame k is heard at gain (k + 1) / 66150, truncated toward zero; the gain is summed in
    // single precision, which drifts by less than 0.1 %.
    for (const std::size_t k : {0, 1, 2, 1000, 33074, 66000}) {
        const double expected = 32767.0 * double(k + 1) / 66150.0;
        EXPECT_NEAR(heard[k], expected, 1 + 1e-3 * expected) << "frame " << k;
    }
    for (std::size_t k = 1; k < heard.size(); ++k)
        ASSERT_GE(heard[k], heard[k - 1]) << "the gain fell at frame " << k;
    for (std::size_t k = 66300; k < heard.size(); ++k)
        ASSERT_EQ(heard[k], 32767) << "not at full gain at frame " << k;

    ring.fadeIn(1.5);
    int delivered = 0;
    writeConstant(ring, 32767, kPacket);
    const std::vector<qint16> out = readFrames(ring, kPacket, &delivered);
    EXPECT_EQ(out[0], 0) << "a new fade-in starts again from silence";
}

TEST(CaptureRingTest, OnlyAPeakAboveTheThresholdCountsAsSignal)
{
    double now = 100;
    CaptureRing ring([&now] { return now; });
    EXPECT_EQ(ring.levels().sampleRate, 0) << "before the first start";
    ring.reset();
    EXPECT_EQ(ring.levels().sampleRate, 44100);

    struct Case {
        qint16 peak;
        bool signal;
    };
    // 2.5e-4 of full scale lies between 8 and 9.
    for (const Case c : {Case{8, false}, Case{-8, false}, Case{9, true}, Case{-9, true}}) {
        SCOPED_TRACE(c.peak);
        ring.reset();
        EXPECT_FALSE(ring.levels().secondsSinceSignal.has_value());
        std::vector<qint16> block(2 * 64, 0);
        block[77] = c.peak;
        now = 100;
        ring.write(block.data(), 64);
        now = 102.5;
        const CaptureLevels levels = ring.levels();
        EXPECT_EQ(levels.framesCaptured, 64u);
        EXPECT_EQ(levels.secondsSinceSignal.has_value(), c.signal);
        if (c.signal) {
            EXPECT_DOUBLE_EQ(*levels.secondsSinceSignal, 2.5);
        }
    }
}

} // namespace
} // namespace tw
