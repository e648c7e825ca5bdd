/*
 * Renders graphs offline, cycle by cycle, and compares samples, times and status values with
 * worked results. A test usually builds a graph of constant or ramp sources and mixers, starts the
 * engine and calls renderOnce, which asks for one cycle and hands back the buffer. The engine
 * keeps its position between calls, so a second call continues where the first ended. Graph edits,
 * restarts, refused calls, missing input, allocation and the floating-point mode are covered as
 * well.
 */
#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace enginetest;

namespace {

// Renders one cycle of `frames` and returns the buffer.
std::shared_ptr<AVAudioPCMBuffer> renderOnce(AVAudioEngine& engine, AVAudioFrameCount frames = 64) {
    // The buffer is sized for the engine's maximum, not for the requested frames, so any count the
    // engine accepts also fits the buffer.
    auto buffer = AVAudioPCMBuffer::create(engine.manualRenderingFormat(), engine.manualRenderingMaximumFrameCount());
    auto status = engine.renderOffline(frames, *buffer);
    EXPECT_TRUE(status.has_value());
    // The ASSERT macros return without a value and cannot be used in a function that returns one,
    // so the status is tested by hand before it is dereferenced.
    if (status) {
        EXPECT_EQ(*status, AVAudioEngineManualRenderingStatus::success);
    }
    return buffer;
}

std::shared_ptr<AVAudioMixerNode> attachMixer(AVAudioEngine& engine) {
    auto m = std::make_shared<AVAudioMixerNode>();
    engine.attach(m);
    return m;
}

std::shared_ptr<ConstantSource> attachSource(AVAudioEngine& engine, float value) {
    auto s = std::make_shared<ConstantSource>(value);
    engine.attach(s);
    return s;
}

} // namespace

TEST(AVAudioEngineRender, AMixerSumsItsInputsThenAppliesItsVolume) {
    auto engine = offlineEngine();
    auto m = attachMixer(*engine);
    engine->connect(attachSource(*engine, 0.25f), m, 0, 0, stereo());
    engine->connect(attachSource(*engine, 0.5f), m, 0, 1, stereo());
    engine->connect(m, engine->outputNode(), stereo());
    // The volume applies to the sum: (0.25 + 0.5) * 0.5 = 0.375 in both channels.
    m->setOutputVolume(0.5f);
    ASSERT_TRUE(engine->start());
    auto out = renderOnce(*engine, 64);
    EXPECT_EQ(out->frameLength(), 64u);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i) ASSERT_FLOAT_EQ(out->floatChannelData()[c][i], 0.375f) << c << ":" << i;
}

TEST(AVAudioEngineRender, PanMovesAStereoSignalWithAnEqualPowerFarSide) {
    // The side panned towards keeps gain 1 and the other side gets cos(|pan| * pi / 2). Pan 0.5
    // gives cos(pi / 4), about 0.707 or -3 dB, on the left; pan -0.25 gives cos(pi / 8), about
    // 0.924, on the right.
    struct Case {
        const char* name;
        float pan, left, right;
    } cases[] = {
        {"centre is transparent", 0.0f, 1.0f, 1.0f},
        {"full right silences the left", 1.0f, 0.0f, 1.0f},
        {"full left silences the right", -1.0f, 1.0f, 0.0f},
        {"half right lowers the left by 3 dB", 0.5f, std::sqrt(0.5f), 1.0f},
        {"quarter left", -0.25f, 1.0f, std::cos(0.125f * 3.14159265f)},
    };
    for (const auto& c : cases) {
        auto engine = offlineEngine();
        auto m = attachMixer(*engine);
        engine->connect(attachSource(*engine, 1.0f), m, stereo());
        engine->connect(m, engine->outputNode(), stereo());
        m->setPan(c.pan);
        ASSERT_TRUE(engine->start()) << c.name;
        auto out = renderOnce(*engine, 16);
        EXPECT_NEAR(out->floatChannelData()[0][15], c.left, 1e-5) << c.name;
        EXPECT_NEAR(out->floatChannelData()[1][15], c.right, 1e-5) << c.name;
    }
}

// A varying signal through a mixer at unity, at lower volumes, panned, with a second input
// and switched off, over two cycles: each sample is the input times the channel's gain, exactly
// the input itself at unity, and zeros switched off.
TEST(AVAudioEngineRender, AMixerScalesEachSampleByItsChannelsGain) {
    // The expected gains already combine volume and pan: fully left at volume 0.25 gives 0.25 on
    // the left and 0 on the right.
    struct Case {
        const char* name;
        float volume, pan, second; // second: a constant input beside the ramp, or 0 for none
        float left, right;         // the gain each channel applies
    } cases[] = {
        {"unity passes the input", 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {"half volume", 0.5f, 0.0f, 0.0f, 0.5f, 0.5f},
        {"panned half right", 1.0f, 0.5f, 0.0f, std::cos(0.25f * 3.14159265f), 1.0f},
        {"panned fully left at a quarter", 0.25f, -1.0f, 0.0f, 0.25f, 0.0f},
        {"two inputs at unity", 1.0f, 0.0f, 0.125f, 1.0f, 1.0f},
        {"switched off", 0.0f, 0.0f, 0.125f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = offlineEngine();
        auto m = attachMixer(*engine);
        auto ramp = std::make_shared<RampSource>();
        engine->attach(ramp);
        engine->connect(ramp, m, 0, 0, stereo());
        // A second value of 0 adds no connection at all, so the mixer is tried with a single input
        // as well as with two.
        if (c.second != 0.0f) engine->connect(attachSource(*engine, c.second), m, 0, 1, stereo());
        engine->connect(m, engine->outputNode(), stereo());
        m->setOutputVolume(c.volume);
        m->setPan(c.pan);
        ASSERT_TRUE(engine->start());
        // Both cycles use one engine and one ramp, so the second must continue the signal instead
        // of starting it over.
        for (int cycle = 0; cycle < 2; ++cycle) {
            auto out = renderOnce(*engine, 100);
            for (int i = 0; i < 100; ++i) {
                // The ramp rises by 1/1000 per frame: frame 5 of the second cycle is (100 + 5) /
                // 1000 = 0.105, plus the constant input if there is one. The exact comparison at
                // unity relies on this float arithmetic rounding as the rendered sum does.
                const float x = static_cast<float>((cycle * 100 + i) % 1000) / 1000.0f + c.second;
                for (int ch = 0; ch < 2; ++ch) {
                    // Both channels carry the same input, so only the gain differs between them.
                    // Away from unity a difference of 1e-6 is allowed for rounding in the gain and
                    // the product.
                    const float gain = ch == 0 ? c.left : c.right, y = out->floatChannelData()[ch][i];
                    // At unity the sample is the input's, bit for bit.
                    ASSERT_TRUE(gain == 1.0f ? y == x : std::fabs(y - x * gain) <= 1e-6f)
                        << "channel " << ch << ", cycle " << cycle << ", frame " << i << ": " << y << " for " << x;
                }
            }
        }
    }
}

TEST(AVAudioEngineRender, AMonoInputFeedsBothChannelsOfAStereoMixer) {
    auto engine = offlineEngine();
    auto m = attachMixer(*engine);
    // Only this connection is mono. The single channel must reach both sides at its full 0.3, not
    // split between them.
    engine->connect(attachSource(*engine, 0.3f), m, mono());
    engine->connect(m, engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    auto out = renderOnce(*engine, 8);
    EXPECT_FLOAT_EQ(out->floatChannelData()[0][7], 0.3f);
    EXPECT_FLOAT_EQ(out->floatChannelData()[1][7], 0.3f);
}

TEST(AVAudioEngineRender, AFannedOutNodeRendersOncePerCycleAndUnreachableNodesDoNotRun) {
    auto engine = offlineEngine();
    auto shared = attachSource(*engine, 0.25f);
    auto unreachable = attachSource(*engine, 1.0f);
    auto deadEnd = attachMixer(*engine);
    // This mixer has an input but leads nowhere, so neither it nor its source lies on a path to
    // the output.
    engine->connect(unreachable, deadEnd, stereo());
    auto left = attachMixer(*engine), right = attachMixer(*engine), final = attachMixer(*engine);
    // One output feeds two mixers that meet again in the last one, so the result is 0.25 + 0.25 =
    // 0.5. The source must still render once per cycle: two cycles give a count of 2, not 4.
    engine->connect(shared, {{left, 0}, {right, 0}}, 0, stereo());
    engine->connect(left, final, 0, 0, stereo());
    engine->connect(right, final, 0, 1, stereo());
    engine->connect(final, engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    auto out = renderOnce(*engine, 32);
    renderOnce(*engine, 32);
    EXPECT_FLOAT_EQ(out->floatChannelData()[0][0], 0.5f);
    EXPECT_EQ(shared->cycles(), 2);
    EXPECT_EQ(unreachable->cycles(), 0);
}

TEST(AVAudioEngineRender, AGraphWithACycleRendersWithoutHanging) {
    auto engine = offlineEngine();
    auto a = attachMixer(*engine), b = attachMixer(*engine);
    engine->connect(attachSource(*engine, 0.5f), a, 0, 0, stereo());
    engine->connect(a, b, 0, 0, stereo());
    // The output of b goes back into a and also to the output node, which closes the loop a -> b
    // -> a on a path that is rendered.
    engine->connect(b, {{a, 1}, {engine->outputNode(), 0}}, 0, stereo());
    ASSERT_TRUE(engine->start());
    auto out = renderOnce(*engine, 16);
    // The level is left open, since it depends on how the feedback is treated; the call has to
    // return with a finite sample.
    EXPECT_TRUE(std::isfinite(out->floatChannelData()[0][0]));
}

TEST(AVAudioEngineRender, SampleTimeAdvancesByTheFramesRendered) {
    auto engine = offlineEngine();
    auto probe = std::make_shared<Probe>(8);
    engine->attach(probe);
    auto ramp = std::make_shared<RampSource>();
    engine->attach(ramp);
    engine->connect(ramp, probe, stereo());
    engine->connect(probe, engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    // The cycles start at 0, 100 and 101, and the position ends at 100 + 1 + 512 = 613. A cycle of
    // one frame must advance the time like any other.
    for (AVAudioFrameCount frames : {100u, 1u, 512u}) renderOnce(*engine, frames);
    EXPECT_EQ(engine->manualRenderingSampleTime(), 613);
    ASSERT_EQ(probe->count(), 3u);
    EXPECT_EQ(probe->record(1).sampleTime, 100);
    EXPECT_EQ(probe->record(2).sampleTime, 101);
    // The ramp's frame 101 is 0.101, so the signal has kept step with the sample time.
    EXPECT_FLOAT_EQ(probe->record(2).first, 0.101f);
}

TEST(AVAudioEngineRender, LastRenderTimeIsTheLastCycleEachNodeTookPartIn) {
    auto engine = offlineEngine();
    auto kept = attachSource(*engine, 0.25f), leaving = attachSource(*engine, 0.5f);
    auto joining = attachSource(*engine, 1.0f), outside = attachSource(*engine, 1.0f);
    auto mixer = attachMixer(*engine);
    engine->connect(kept, mixer, 0, 0, stereo());
    engine->connect(leaving, mixer, 0, 1, stereo());
    engine->connect(mixer, engine->outputNode(), stereo());
    // Reduces a node's time to its sample time and keeps "no time" as an empty optional, so both
    // outcomes can be compared directly.
    auto sampleTimeOf = [](const AVAudioNode& node) -> std::optional<std::int64_t> {
        const auto time = node.lastRenderTime();
        if (!time) return std::nullopt;
        return time->sampleTime();
    };
    EXPECT_EQ(sampleTimeOf(*kept), std::nullopt) << "the engine has not started";
    ASSERT_TRUE(engine->start());
    EXPECT_EQ(sampleTimeOf(*kept), std::nullopt) << "nothing rendered since the start";
    renderOnce(*engine, 32);
    renderOnce(*engine, 16);
    const std::vector<const AVAudioNode*> planned{kept.get(), leaving.get(), mixer.get(), engine->outputNode().get()};
    // The reported time is the start of the latest cycle, not its end: the second cycle began
    // after 32 frames, although 48 have been rendered.
    for (const AVAudioNode* node : planned) EXPECT_EQ(sampleTimeOf(*node), 32);
    EXPECT_EQ(sampleTimeOf(*outside), std::nullopt) << "the output does not reach it";

    // The graph is edited while the engine is started, but times change only when a cycle renders.
    // Until then a new node has none and the others keep theirs.
    engine->disconnectNodeOutput(leaving);
    engine->connect(joining, mixer, 0, 2, stereo());
    EXPECT_EQ(sampleTimeOf(*joining), std::nullopt) << "joined, but no cycle has rendered it yet";
    EXPECT_EQ(sampleTimeOf(*kept), 32);
    renderOnce(*engine, 8);
    // The third cycle starts at 32 + 16 = 48. Both the node that stayed and the one that joined
    // took part in it.
    EXPECT_EQ(sampleTimeOf(*kept), 48);
    EXPECT_EQ(sampleTimeOf(*joining), 48);
    EXPECT_EQ(sampleTimeOf(*leaving), 32) << "it keeps the last cycle it took part in";
    const auto kept48 = kept->lastRenderTime();
    ASSERT_TRUE(kept48.has_value());
    // Nodes of the same cycle carry the same host time, so their times can be compared with one
    // another.
    EXPECT_EQ(kept48->hostTime(), engine->outputNode()->lastRenderTime()->hostTime());

    engine->stop();
    // A stopped engine gives no render time, even for a node that took part in the last cycle.
    EXPECT_EQ(sampleTimeOf(*kept), std::nullopt);
    ASSERT_TRUE(engine->start());
    // This node is no longer connected, so no new cycle would overwrite its old time of 32. The
    // restart itself must make it disappear.
    EXPECT_EQ(sampleTimeOf(*leaving), std::nullopt) << "a restart forgets the times of the last run";
    EXPECT_EQ(sampleTimeOf(*kept), std::nullopt);
}

TEST(AVAudioEngineRender, RenderOfflineRefusesCallsItCannotServe) {
    // The buffer holds 1024 frames while the manual engines allow 512, so 513 fits the buffer and
    // is refused because of the engine's maximum.
    auto buffer = AVAudioPCMBuffer::create(stereo(), 1024);
    struct Case {
        const char* name;
        bool manual, started;
        AVAudioFrameCount frames;
    } cases[] = {
        {"not in manual rendering mode", false, false, 64},
        {"not started", true, false, 64},
        {"more frames than the maximum", true, true, 513},
        {"more frames than the buffer holds", true, true, 2000},
    };
    for (const auto& c : cases) {
        auto engine = c.manual ? offlineEngine(stereo(), 512) : std::make_shared<AVAudioEngine>();
        if (c.started) {
            ASSERT_TRUE(engine->start()) << c.name;
        }
        // A refusal is an empty result without a status, unlike missing input data, which is
        // reported as a status value.
        auto status = engine->renderOffline(c.frames, *buffer);
        EXPECT_FALSE(status.has_value()) << c.name;
    }
}

TEST(AVAudioEngineRender, AnInputNodeWithoutDataEndsTheCycleWithInsufficientData) {
    auto engine = offlineEngine();
    bool give = false;
    auto source = AVAudioPCMBuffer::create(stereo(), 512);
    for (int i = 0; i < 512; ++i) source->floatChannelData()[0][i] = source->floatChannelData()[1][i] = 0.125f;
    source->setFrameLength(512);
    // The block captures give and source by reference, so both must outlive the renders. Returning
    // null means that no data is available, and the flag can change the answer between two cycles.
    engine->inputNode()->setManualRenderingInputPCMFormat(stereo(), [&](AVAudioFrameCount) {
        return give ? &source->audioBufferList() : nullptr;
    });
    engine->connect(engine->inputNode(), engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    auto buffer = AVAudioPCMBuffer::create(stereo(), 512);
    auto status = engine->renderOffline(64, *buffer);
    ASSERT_TRUE(status);
    // The call itself succeeds and the status tells of the missing data. The engine stays usable:
    // the same call works once the block delivers.
    EXPECT_EQ(*status, AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode);
    give = true;
    status = engine->renderOffline(64, *buffer);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, AVAudioEngineManualRenderingStatus::success);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[1][63], 0.125f);
}

TEST(AVAudioEngineRender, GraphChangesOnAStartedEngineAreHeardInTheNextCycle) {
    auto engine = offlineEngine();
    auto m = attachMixer(*engine);
    engine->connect(m, engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    // A mixer without inputs renders silence rather than failing the cycle.
    EXPECT_FLOAT_EQ(renderOnce(*engine)->floatChannelData()[0][0], 0.0f);
    auto s = attachSource(*engine, 0.5f);
    engine->connect(s, m, 0, 0, stereo());
    EXPECT_FLOAT_EQ(renderOnce(*engine)->floatChannelData()[0][0], 0.5f);
    // Detaching also drops the connection, so the next cycle is silent again without a restart.
    engine->detach(s);
    EXPECT_FLOAT_EQ(renderOnce(*engine)->floatChannelData()[0][0], 0.0f);
}

TEST(AVAudioEngineRender, RenderingAGraphOfMixersInManualModeDoesNotAllocate) {
    auto engine = offlineEngine(stereo(), 1024);
    auto final = attachMixer(*engine);
    engine->connect(final, engine->outputNode(), stereo());
    for (int i = 0; i < 8; ++i) {
        auto m = attachMixer(*engine);
        // Mono and stereo inputs alternate, and the pans below run from -0.5 to 0.2, so the
        // watched cycles include channel spreading and unequal gains.
        engine->connect(attachSource(*engine, 0.01f * i), m, 0, 0, i % 2 ? mono() : stereo());
        engine->connect(m, final, 0, i, stereo());
        m->setPan(-0.5f + 0.1f * i);
    }
    ASSERT_TRUE(engine->start());
    auto buffer = AVAudioPCMBuffer::create(stereo(), 1024);
    // The buffer and the block are obtained before the watch begins, so what their creation
    // allocates is not counted.
    auto block = engine->manualRenderingBlock();
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(engine->renderOffline(1024, *buffer));
        std::int32_t err = 0;
        AudioBufferList& list = buffer->mutableAudioBufferList();
        // The block renders 256 frames right after a cycle of 1024, so a changing frame count must
        // not cause an allocation either.
        EXPECT_EQ(block(256, &list, &err), AVAudioEngineManualRenderingStatus::success);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

TEST(AVAudioEngineRender, DenormalNumbersAreFlushedToZeroInsideACycleOnly) {
    auto engine = offlineEngine();
    auto m = attachMixer(*engine);
    // 1e-39 lies below the smallest normal float, about 1.18e-38, so it is a denormal number.
    // Without flushing it would pass through the mixer as a value other than zero.
    engine->connect(attachSource(*engine, 1e-39f), m, stereo());
    engine->connect(m, engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    auto out = renderOnce(*engine, 16);
    EXPECT_EQ(out->floatChannelData()[0][0], 0.0f);
    // Volatile keeps the compiler from working out the product in advance, so the multiplication
    // runs in the mode this thread has after the render.
    volatile float tiny = 1e-39f;
    EXPECT_NE(tiny * 1.0f, 0.0f) << "the caller's floating-point mode is restored";
}
