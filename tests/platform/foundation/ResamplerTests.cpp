/*
 * Drives the resampler in its two forms, whole-buffer conversion and block-by-block streaming, and
 * judges the output by measuring it: length, frequency from zero crossings, peak level and largest
 * step between samples. The shared streaming loop sets a rate, asks how much input the next block
 * needs, processes it and moves on by the input really consumed; draining then yields what the
 * resampler still holds. Other tests pin exact copying at equal rates, refusal of bad settings,
 * clamping of the rate and the absence of heap calls on the render thread.
 */
#include "platform/foundation/Resampler.hpp"

#include "LibraryAllocationWatch.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using platform::Resampler;

std::vector<float> sine(std::size_t frames, double hz, double rate, float level = 0.5f) {
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return s;
}

// Frequency from the rising zero crossings of `s` between `from` and `to`, interpolated.
double frequency(const std::vector<float>& s, std::size_t from, std::size_t to, double rate) {
    // -1 means no crossing found yet. A real crossing time cannot be negative, because the search
    // starts at sample 1 at the earliest.
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, s.size()); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // Places the crossing on the straight line between the two samples: -0.1 followed by
            // 0.3 crosses a quarter of the way along. The divisor cannot be zero, since the first
            // sample is below zero and the second is not.
            const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // The crossings enclose one period fewer than their number: three of them at 10, 58 and 106 at
    // 48000 Hz give 2 * 48000 / 96 = 1000 Hz. With fewer than two there is no period to measure,
    // and the result is 0.
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

double peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

// Runs `input` (mono) through `r` in output blocks of `block` frames, calling `rateAt(blockIndex)`
// before each block, until the input is used up; returns the output.
template <typename RateAt>
std::vector<float> stream(Resampler& r, const std::vector<float>& input, std::size_t block, RateAt rateAt) {
    std::vector<float> out;
    std::vector<float> chunk(block);
    std::size_t position = 0;
    for (int b = 0; position < input.size(); ++b) {
        r.setRate(rateAt(b));
        // The last block offers only what is left, so the resampler is never told of more frames
        // than the input holds.
        const std::size_t frames = std::min(r.inputFramesFor(block), input.size() - position);
        const float* in[] = {input.data() + position};
        float* o[] = {chunk.data()};
        const auto progress = r.process(in, frames, o, block);
        // Moves on by the frames consumed, not the frames offered, so input that was left over is
        // offered again with the next block. Dropping it would cut pieces out of the waveform.
        position += progress.inputFrames;
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(progress.outputFrames));
    }
    return out;
}

} // namespace

TEST(Resampler, WholeBuffersKeepTheirFrequencyAndGetTheExactLength) {
    struct Case {
        double from, to;
    };
    const Case cases[] = {{44100, 48000}, {48000, 44100}, {22050, 44100}, {96000, 44100}, {8000, 192000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        const std::size_t frames = static_cast<std::size_t>(c.from);  // one second
        // The channels carry different frequencies, so channels that were swapped or mixed would
        // fail the checks below.
        const auto converted = Resampler::convert({sine(frames, 1000, c.from), sine(frames, 250, c.from)}, c.from, c.to);
        ASSERT_TRUE(converted.has_value()) << converted.error();
        ASSERT_EQ(converted->size(), 2u);
        // The input lasts one second, so the expected length equals the target rate: 22050 frames
        // at 22050 Hz become 44100 frames at 44100 Hz.
        const auto expectedFrames = static_cast<std::size_t>(std::llround(frames * c.to / c.from));
        const auto& left = (*converted)[0];
        EXPECT_EQ(left.size(), expectedFrames);
        EXPECT_EQ((*converted)[1].size(), expectedFrames);
        // Measures the middle half only, so the start and end of the signal have no say in
        // frequency or peak.
        const std::size_t q = expectedFrames / 4;
        EXPECT_NEAR(frequency(left, q, 3 * q, c.to), 1000.0, 0.5);
        EXPECT_NEAR(frequency((*converted)[1], q, 3 * q, c.to), 250.0, 0.5);
        EXPECT_NEAR(peak(left, q, 3 * q), 0.5, 0.01);
    }
}

TEST(Resampler, WholeBufferConversionRefusesBadInputAndCopiesAtEqualRates) {
    const auto a = sine(100, 1000, 48000);
    EXPECT_FALSE(Resampler::convert({a}, 0, 48000).has_value());
    EXPECT_FALSE(Resampler::convert({a}, 48000, -1).has_value());
    EXPECT_FALSE(Resampler::convert({a}, 48000, std::nan("")).has_value());
    // The channels differ in length, 100 frames against 99, which is refused just as a bad rate
    // is.
    EXPECT_FALSE(Resampler::convert({a, std::vector<float>(99)}, 44100, 48000).has_value());
    const auto same = Resampler::convert({a}, 48000, 48000);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ((*same)[0], a);
    // Having no channels is not an error: the call succeeds with an empty result.
    const auto none = Resampler::convert({}, 44100, 48000);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST(Resampler, StreamingAtARateScalesFrequencyAndLength) {
    struct Case {
        double inputRate, outputRate, rate;
    };
    const Case cases[] = {{48000, 48000, 0.5}, {48000, 48000, 2.0}, {44100, 48000, 1.0}, {48000, 44100, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputRate) + " to " + std::to_string(c.outputRate) + " at rate " +
                     std::to_string(c.rate));
        auto r = Resampler::create(1, c.inputRate, c.outputRate, 256, 4);
        ASSERT_NE(r, nullptr);
        const auto input = sine(static_cast<std::size_t>(c.inputRate), 1000, c.inputRate);
        const auto out = stream(*r, input, 256, [&](int) { return c.rate; });
        // Input frames used for each output frame. From 48000 to 44100 at rate 1.5 it is about
        // 1.633, so 48000 input frames make about 29400.
        const double ratio = c.rate * c.inputRate / c.outputRate;
        // The stream is not drained here, so the tolerance of 2 percent leaves room for the tail
        // still held.
        EXPECT_NEAR(static_cast<double>(out.size()), input.size() / ratio, 0.02 * input.size() / ratio);
        // Playing faster also raises the pitch: at rate 2 the 1000 Hz tone comes out at 2000 Hz.
        EXPECT_NEAR(frequency(out, out.size() / 4, 3 * out.size() / 4, c.outputRate), 1000.0 * c.rate, 1.0);
        EXPECT_NEAR(peak(out, out.size() / 4, 3 * out.size() / 4), 0.5, 0.01);
    }
}

TEST(Resampler, ARateChangeBetweenBlocksLeavesNoJumpInTheWaveform) {
    // 440 Hz played at rates up to 2 moves by at most 2 pi 880 / 48000 * 0.5 = 0.058 per sample.
    const double rates[] = {1.0, 1.5, 0.75, 2.0, 1.0, 0.5, 1.25};
    auto r = Resampler::create(1, 48000, 48000, 256, 2);
    ASSERT_NE(r, nullptr);
    const auto input = sine(48000, 440, 48000);
    // Each rate lasts 12 blocks, 3072 output frames, and the list starts again after 84 blocks.
    const auto out = stream(*r, input, 256, [&](int b) { return rates[(b / 12) % 7]; });
    ASSERT_GT(out.size(), 20000u);
    double largestStep = 0;
    // The last 512 frames are left out. The size check above also keeps this unsigned subtraction
    // from wrapping round.
    for (std::size_t i = 1; i < out.size() - 512; ++i)
        largestStep = std::max(largestStep, static_cast<double>(std::abs(out[i] - out[i - 1])));
    // Allows a quarter more than the steepest step the sine itself can make, about 0.0725.
    EXPECT_LT(largestStep, 0.058 * 1.25);
}

TEST(Resampler, RateExactlyOneAtEqualSampleRatesIsABitExactCopy) {
    auto r = Resampler::create(2, 44100, 44100, 512);
    ASSERT_NE(r, nullptr);
    const auto left = sine(5000, 997, 44100), right = sine(5000, 3001, 44100, 0.9f);
    std::vector<float> outLeft(5000), outRight(5000);
    for (std::size_t position = 0; position < 5000;) {
        // Offers 333 frames with room for 512, so the checks below show that a copy yields as many
        // frames as it was given and does not fill the block. The sixteenth and last round has 5
        // frames.
        const std::size_t frames = std::min<std::size_t>(333, 5000 - position);
        const float* in[] = {left.data() + position, right.data() + position};
        float* out[] = {outLeft.data() + position, outRight.data() + position};
        const auto progress = r->process(in, frames, out, 512);
        ASSERT_EQ(progress.inputFrames, frames);
        ASSERT_EQ(progress.outputFrames, frames);
        position += frames;
    }
    // Compares without any tolerance, so a single rounded sample would fail.
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);
}

TEST(Resampler, DrainingGivesTheHeldTailSoTheWholeStreamHasItsLength) {
    auto r = Resampler::create(1, 44100, 48000, 512);
    ASSERT_NE(r, nullptr);
    const auto input = sine(44100, 1000, 44100);
    auto out = stream(*r, input, 512, [](int) { return 1.0; });
    std::vector<float> chunk(512);
    float* o[] = {chunk.data()};
    // Zero frames ends the drain. Each call writes from the start of the same chunk, so its frames
    // are appended before the next call overwrites them.
    for (std::size_t made; (made = r->drain(o, 512)) > 0;)
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(made));
    EXPECT_NEAR(static_cast<double>(out.size()), 48000.0, 2.0);
}

TEST(Resampler, ProcessingOnTheRenderThreadAllocatesNothingFromTheFirstBlock) {
    struct Case {
        const char* name;
        std::size_t channels;
        double inputRate, outputRate;
        std::size_t block;
        double maximumRate;
        // A plain function pointer, which only lambdas without captures convert to, so the maximum
        // rate is passed in as an argument.
        double (*rateAt)(int block, double maximumRate);
        bool largestInput;  // the caller offers the largest block of input every time
    };
    const Case cases[] = {
        {"rising to the maximum in one step", 2, 44100, 48000, 512, 4,
         [](int b, double m) { return b < 3 ? 1.0 : m; }, false},
        {"a slow sweep up and down", 1, 48000, 48000, 256, 8,
         [](int b, double m) {
             // A triangle wave between 1 and 0: t is 1 at block 0, 0 at block 400 and 1 again at
             // block 800.
             const double t = std::abs(std::fmod(b / 400.0, 2.0) - 1.0);
             // Interpolates by ratio rather than by difference: t = 0 gives the minimum, t = 1 the
             // maximum, and equal steps of t multiply the rate by the same factor.
             return Resampler::kMinimumRate * std::pow(m / Resampler::kMinimumRate, t);
         },
         false},
        {"alternating 1 and the maximum", 2, 48000, 44100, 128, 2,
         [](int b, double m) { return b % 2 ? m : 1.0; }, false},
        {"the minimum, then the maximum", 1, 22050, 48000, 1024, 4,
         [](int b, double m) { return b < 200 ? Resampler::kMinimumRate : m; }, false},
        {"a maximum rate of 1 with the largest input offered", 1, 48000, 48000, 512, 1,
         [](int b, double) { return b < 2 ? 1.0 : b < 300 ? Resampler::kMinimumRate : 0.999; }, true},
        {"the largest input offered at every rate", 1, 44100, 48000, 256, 4,
         [](int b, double m) { return b % 50 < 25 ? Resampler::kMinimumRate : m; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Resampler::create(c.channels, c.inputRate, c.outputRate, c.block, c.maximumRate);
        ASSERT_NE(r, nullptr);
        // One buffer of the largest allowed size serves all channels and is offered from its start
        // in every block. The signal therefore jumps between blocks, which does not matter because
        // only heap use is checked here.
        const auto input = sine(r->maximumInputFrames(), 1000, c.inputRate);
        std::vector<std::vector<float>> outputs(c.channels, std::vector<float>(c.block));
        std::vector<const float*> in(c.channels, input.data());
        std::vector<float*> out;
        // These pointers stay valid because the outputs are not resized afterwards. All of the
        // test's own buffers exist before the scope opens, so they do not count.
        for (auto& o : outputs) out.push_back(o.data());
        auto play = [&] {
            for (int block = 0; block < 1200; ++block) {
                r->setRate(c.rateAt(block, c.maximumRate));
                const std::size_t frames = c.largestInput ? r->maximumInputFrames() : r->inputFramesFor(c.block);
                // More frames than this would run past the end of the shared input buffer.
                ASSERT_LE(frames, r->maximumInputFrames());
                r->process(in, frames, out, c.block);
            }
            // Draining happens inside the render scope as well, so it must keep off the heap just
            // as processing does.
            while (r->drain(out, c.block) > 0) {}
        };
        // A fresh stream, then one after reset().
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "after create" : "after reset");
            // The watch starts before the scope opens and is read after it closes, which keeps the
            // reading and reporting of results out of the measured part.
            testkit::RenderAllocationWatch watch;
            const auto libraryCalls = testkit::libraryHeapCallsInRenderCycles();
            {
                platform::RenderThreadScope scope;
                play();
            }
            EXPECT_EQ(watch.allocations(), 0u);
            EXPECT_EQ(watch.releases(), 0u);
            EXPECT_EQ(testkit::libraryHeapCallsInRenderCycles() - libraryCalls, 0u) << "C heap calls";
            // Runs outside the scope, so heap use by the reset itself is not measured. The second
            // pass then shows that the first block after a reset allocates nothing either.
            r->setRate(1.0);
            r->reset();
        }
    }
}

TEST(Resampler, SettingsOutOfRangeAreRefusedWithALoggedError) {
    struct Case {
        const char* name;
        std::size_t channels;
        double inputRate, outputRate;
        std::size_t maximumFrames;
        double maximumRate;
    };
    // Every row breaks a single setting and keeps the others usable, so a refusal can be traced to
    // that setting.
    const Case cases[] = {{"no channels", 0, 48000, 48000, 512, 1},
                          {"too many channels", 65, 48000, 48000, 512, 1},
                          {"zero input rate", 1, 0, 48000, 512, 1},
                          {"negative output rate", 1, 48000, -44100, 512, 1},
                          {"empty block", 1, 48000, 48000, 0, 1},
                          {"maximum rate below 1", 1, 48000, 48000, 512, 0.5},
                          {"infinite maximum rate", 1, 48000, 48000, 512, INFINITY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the single entry expected below must come from this
        // refusal.
        platform::CapturedLog log;
        EXPECT_EQ(Resampler::create(c.channels, c.inputRate, c.outputRate, c.maximumFrames, c.maximumRate), nullptr);
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, OSLogType::error);
        EXPECT_NE(entries[0].message.find("Resampler refused"), std::string::npos);
    }
}

TEST(Resampler, RatesAreClampedAndNotANumberIsIgnored) {
    auto r = Resampler::create(1, 48000, 24000, 64, 4);
    ASSERT_NE(r, nullptr);
    // No rate has been set yet, so this is 48000 / 24000: two input frames for each output frame.
    EXPECT_DOUBLE_EQ(r->ratio(), 2.0);
    r->setRate(10);
    EXPECT_DOUBLE_EQ(r->rate(), 4.0);
    r->setRate(0);
    EXPECT_DOUBLE_EQ(r->rate(), Resampler::kMinimumRate);
    r->setRate(std::nan(""));
    EXPECT_DOUBLE_EQ(r->rate(), Resampler::kMinimumRate);
}
