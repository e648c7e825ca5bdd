/*
 * Tests the tremolo kernel directly, without a node or an engine. A wavetable is sent value by
 * value, `init` binds it to the oscillator, and rendering multiplies the input by 1 minus the
 * oscillator's output. The expected audio comes from the same oscillator module run beside the
 * kernel, so samples are compared for exact equality. Order matters throughout: a table counts
 * only from the next `init`, and the channels draw their gains in turn from one shared oscillator.
 */
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremoloDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = VLTremoloParameters;

// A rising ramp 0 ... (n - 1) / n: its interpolated reading is the fraction of the cycle.
std::vector<float> risingTable(std::uint32_t n = 64) {
    // With n = 4 this gives 0, 0.25, 0.5, 0.75. The last entry stays below 1; for 64 entries it is
    // 63/64, about 0.984.
    std::vector<float> t(n);
    for (std::uint32_t i = 0; i < n; ++i) t[i] = static_cast<float>(i) / static_cast<float>(n);
    return t;
}

// The size has to be announced first, since the values are then written by index into a table of
// that size.
void sendTable(VLDSPBase& k, const std::vector<float>& table) {
    k.setupWaveform(static_cast<std::uint32_t>(table.size()));
    for (std::uint32_t i = 0; i < table.size(); ++i) k.setWaveformValue(i, table[i]);
}

// A kernel as its unit leaves it: the table sent, then `init` (the allocation) and `reset`.
std::unique_ptr<VLDSPBase> makeTremolo(int channels, const std::vector<float>& table, double rate = 44100.0) {
    std::unique_ptr<VLDSPBase> k(createTremoloDSP(channels, rate));
    // Sent before `init`, which is where the oscillator picks the table up; in the other order the
    // kernel would have no table to read and would pass its input through.
    sendTable(*k, table);
    k->init(channels, rate);
    k->reset();
    return k;
}

// The oscillator the kernel should run: the same module over the same table.
struct ReferenceOscillator {
    // The oscillator reads from `ft`, so the table lives as long as the struct and is destroyed
    // with it. The start phase 0 matches a kernel that has just been reset.
    ReferenceOscillator(const std::vector<float>& table, float frequency, float depth) {
        sp_ftbl_create(&data, &ft, table.size());
        std::copy(table.begin(), table.end(), ft->tbl);
        sp_osc_init(&data, &osc, ft, 0.0f);
        osc.freq = frequency;
        osc.amp = depth;
    }
    ~ReferenceOscillator() { sp_ftbl_destroy(&ft); }
    float step() { return platform::soundpipe::oscStep(osc); }
    sp_data data;
    sp_ftbl* ft = nullptr;
    sp_osc osc;
};

TEST(VLTremoloDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2}) {
        testkit::KernelKitOptions options;
        options.name = "tremolo with " + std::to_string(channels) + " channels";
        // A constant table of 0.5: the gain is 1 - depth / 2 and follows the depth's glide.
        options.make = [](int c, double rate) { return makeTremolo(c, std::vector<float>(16, 0.5f), rate); };
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) { k.setParameter(Row::rampDuration, 0.05f, false); };
        // The depth goes from 0 to 1 over 2205 frames, which is the 0.05 s ramp at 44100 Hz. With
        // the table at 0.5 the gain travels from 1 to 0.5, about 0.00023 a frame, and the bound of
        // about 0.0018 allows eight frames' worth of that plus rounding.
        options.step = testkit::ParameterStep{Row::depth, 0.0f, 1.0f, 2205, 0.5f * 8.0f / 2205.0f + 1e-5f, 0};
        testkit::runKernelChecks(options);
    }
    testkit::KernelKitOptions swinging;
    swinging.name = "tremolo over a rising table";
    swinging.make = [](int c, double rate) { return makeTremolo(c, risingTable(), rate); };
    // Here the gain itself moves with the table, so the shared checks also run against an
    // oscillator in motion, not just a constant gain.
    swinging.configure = [](VLDSPBase& k) { k.setParameter(Row::frequency, 37.0f, true); };
    testkit::runKernelChecks(swinging);
}

// Each channel takes the next oscillator step in channel order, at half the set frequency, with
// the depth as amplitude; nothing is clamped (200 Hz and depth 1.5 run as given).
TEST(VLTremoloDSP, EveryChannelTakesTheNextOscillatorStepUnclamped) {
    struct Case { const char* name; int channels; float frequency; float depth; };
    const Case cases[] = {
        {"stereo", 2, 10.0f, 1.0f},
        {"mono runs at half the frequency", 1, 10.0f, 0.5f},
        {"three channels", 3, 25.0f, 0.8f},
        {"200 Hz and depth 1.5 unclamped", 2, 200.0f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = risingTable();
        auto kernel = makeTremolo(c.channels, table);
        kernel->setParameter(Row::frequency, c.frequency, true);
        kernel->setParameter(Row::depth, c.depth, true);
        // The kernel reports the frequency as it was set; the halving happens only on the way to
        // the oscillator.
        EXPECT_EQ(kernel->getParameter(Row::frequency), c.frequency);
        testkit::KernelBuffers buffers(c.channels, 3000);
        buffers.fillSignal(0.9f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 3000);
        // Set to 10 Hz, the oscillator runs at 5. In stereo it is stepped twice a frame, so the
        // gain swings at 10 Hz after all; in mono it stays at 5, and three channels set to 25 Hz
        // give 12.5 x 3 = 37.5 Hz.
        ReferenceOscillator reference(table, 0.5f * c.frequency, c.depth);
        // Frames outside, channels inside: in stereo, frame 0 takes steps 0 and 1, and frame 1
        // takes steps 2 and 3. Swapping the loops would pair every later sample with the wrong
        // step.
        for (int f = 0; f < 3000; ++f)
            for (int ch = 0; ch < c.channels; ++ch) {
                // At depth 1.5 and the table's top of 63/64 the gain drops to about -0.48, so the
                // output changes sign there instead of stopping at silence.
                const float gain = 1.0f - reference.step();
                ASSERT_EQ(buffers.outputChannel(ch)[f], gain * buffers.inputChannel(ch)[f]) << f << " " << ch;
            }
    }
}

TEST(VLTremoloDSP, DepthZeroIsTheInputAndDepthOneReachesSilenceAtTheTablePeak) {
    // A triangle whose peak of exactly 1 sits halfway through the cycle.
    const std::vector<float> peak = {0.0f, 0.5f, 1.0f, 0.5f};
    auto kernel = makeTremolo(2, peak);
    // The oscillator's amplitude is 0, so the gain is exactly 1 and the output can be compared
    // byte for byte.
    kernel->setParameter(Row::depth, 0.0f, true);
    testkit::KernelBuffers buffers(2, 4410);
    buffers.fillSignal(0.7f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 4410);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), 4410 * 4)) << c;

    kernel = makeTremolo(1, peak);
    kernel->setParameter(Row::frequency, 10.0f, true);
    // In mono 10 Hz runs at 5 Hz, so 4410 frames, 0.1 s, cover half a cycle and end just at the
    // peak. The depth is left at its initial 1, which brings the gain down to about 0 in the last
    // frames.
    testkit::KernelBuffers mono(1, 4410);
    mono.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &mono.input(), mono.output(), 4410);
    float lowest = 1.0f;
    for (float y : mono.outputChannel(0)) lowest = std::min(lowest, y);
    EXPECT_NEAR(lowest, 0.0f, 1e-3f);
}

// Without a table the input passes through; a table sent later (also a second one, while the
// first is read) reaches the oscillator only at the next `init`; writes past the table are ignored.
TEST(VLTremoloDSP, TablesReachTheOscillatorAtInitAndNeverBeforeIt) {
    std::unique_ptr<VLDSPBase> kernel(createTremoloDSP(2, 44100.0));
    // There is no `init` and no table yet, so the oscillator has nothing to read.
    kernel->reset();
    testkit::KernelBuffers buffers(2, 512);
    buffers.fillSignal(0.5f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    EXPECT_EQ(0, std::memcmp(buffers.outputChannel(0).data(), buffers.inputChannel(0).data(), 512 * 4))
        << "no table passes through";

    sendTable(*kernel, std::vector<float>(8, 0.25f));
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512, 512);
    // Had the new table been in use, this sample would be 0.75 times the input.
    EXPECT_EQ(buffers.outputChannel(1)[7], buffers.inputChannel(1)[7]) << "a table before init is not read yet";

    kernel->init(2, 44100.0);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    // 1 - 1.0 x 0.25, with the depth at its initial 1.
    EXPECT_EQ(buffers.outputChannel(0)[100], 0.75f);

    // A second table while the first is bound: the oscillator keeps reading the first.
    kernel->setupWaveform(4);
    for (std::uint32_t i = 0; i < 4; ++i) kernel->setWaveformValue(i, 0.5f);
    // The table has four entries, so index 4 is the first one past its end. The largest 32-bit
    // index follows because adding one to it wraps to 0, which would slip through a bound check
    // written that way.
    kernel->setWaveformValue(4, 7.0f);
    kernel->setWaveformValue(std::numeric_limits<std::uint32_t>::max(), 7.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512, 512);
    EXPECT_EQ(buffers.outputChannel(0)[100], 0.75f);
    kernel->init(2, 44100.0);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    // 1 - 0.5 on every frame, which also shows that neither write of 7.0 landed in the table.
    for (int f = 0; f < 512; ++f) ASSERT_EQ(buffers.outputChannel(1)[f], 0.5f) << f;

    kernel->setupWaveform(0);
    kernel->init(2, 44100.0);
    buffers.fillSignal(0.5f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    EXPECT_EQ(0, std::memcmp(buffers.outputChannel(0).data(), buffers.inputChannel(0).data(), 512 * 4))
        << "an empty table passes through";
}

TEST(VLTremoloDSP, StoppedTremoloPassesThroughAndKeepsItsPhase) {
    const auto table = risingTable();
    auto kernel = makeTremolo(2, table);
    // A twin that is never stopped; it supplies the output that the stopped kernel must resume
    // with.
    auto fresh = makeTremolo(2, table);
    testkit::KernelBuffers buffers(2, 256);
    testkit::KernelBuffers expected(2, 256);
    buffers.fillSignal(0.5f);
    expected.fillSignal(0.5f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256);
    testkit::renderCycle(*fresh, &expected.input(), expected.output(), 256);
    kernel->stop();
    kernel->setParameter(Row::depth, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(kernel->getParameter(Row::depth), 1.0f) << "a NaN is ignored";
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256, 256);
    EXPECT_EQ(0, std::memcmp(buffers.outputChannel(1).data(), buffers.inputChannel(1).data(), 256 * 4));
    kernel->start();
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256, 512);
    // The twin has rendered one cycle fewer, so its second cycle is held against the other
    // kernel's third. They match only if the oscillator stood still while the kernel was stopped.
    testkit::renderCycle(*fresh, &expected.input(), expected.output(), 256, 256);
    for (int f = 0; f < 256; ++f) ASSERT_EQ(buffers.outputChannel(0)[f], expected.outputChannel(0)[f]) << f;
}

} // namespace
