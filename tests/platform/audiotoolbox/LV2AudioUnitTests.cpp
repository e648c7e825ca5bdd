#include "platform/audiotoolbox/LV2AudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"
#include "support/LV2Subjects.hpp"
#include "support/UnitRenderer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <mutex>
#include <thread>

namespace {

float peak(const std::vector<float>& samples, std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t i = from; i < samples.size(); ++i) p = std::max(p, std::abs(samples[i]));
    return p;
}

platform::LV2AudioUnit& lv2(const std::shared_ptr<AVAudioUnit>& node) {
    return dynamic_cast<platform::LV2AudioUnit&>(*node->auAudioUnit());
}

TEST(LV2AudioUnit, InstantiationCompletesOnAWorkerThreadWithTheNamedUnit) {
    auto component = testkit::installedComponent(testkit::kLV2DelayURI);
    ASSERT_TRUE(component);
    std::mutex mutex;
    std::shared_ptr<AVAudioUnit> made;
    std::thread::id completionThread;
    AVAudioUnit::instantiate(component->audioComponentDescription, 0,
                             [&](std::shared_ptr<AVAudioUnit> unit, std::optional<Error>) {
                                 std::lock_guard lock(mutex);
                                 completionThread = std::this_thread::get_id();
                                 made = std::move(unit);
                             });
    ASSERT_TRUE(testkit::waitUntil([&] {
        std::lock_guard lock(mutex);
        return made != nullptr;
    }));
    EXPECT_NE(completionThread, std::this_thread::get_id());
    EXPECT_EQ(made->name(), "MDA Delay");
    EXPECT_EQ(made->auAudioUnit()->tailTime(), 0.0);
    EXPECT_EQ(made->audioComponentDescription(), component->audioComponentDescription);
    EXPECT_EQ(made->numberOfInputs(), 1u);
    EXPECT_EQ(made->numberOfOutputs(), 1u);
}

TEST(LV2AudioUnit, AMonoEffectInStereoRunsOneInstancePerChannelAtItsDefaultGain) {
    auto node = testkit::instantiateInstalled(testkit::kLV2AmpURI);
    ASSERT_TRUE(node);
    auto& unit = lv2(node);
    testkit::UnitRenderer renderer(unit, 2, [](std::uint32_t channel, std::int64_t frame) {
        return (channel == 0 ? 0.5f : -0.25f) * std::sin(0.01f * static_cast<float>(frame));
    });
    EXPECT_EQ(unit.instanceCount(), 2u);
    testkit::RenderAllocationWatch watch;
    ASSERT_EQ(renderer.render(256), noErr);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::int64_t f = 0; f < 256; ++f)
            ASSERT_FLOAT_EQ(renderer.output(c)[f], (c == 0 ? 0.5f : -0.25f) * std::sin(0.01f * static_cast<float>(f)));

    // The gain port (index 0, dB) is the unit's parameter 0.
    ASSERT_EQ(unit.setParameter(0, kAudioUnitScope_Global, 0, -20.0f, 0), noErr);
    ASSERT_EQ(renderer.render(256), noErr);
    for (std::int64_t f = 256; f < 512; ++f)
        ASSERT_NEAR(renderer.output(0)[f], 0.05f * std::sin(0.01f * static_cast<float>(f)), 1e-5f);
}

TEST(LV2AudioUnit, ResetClearsTheDelayLine) {
    auto node = testkit::instantiateInstalled(testkit::kLV2DelayURI);
    ASSERT_TRUE(node);
    auto& unit = lv2(node);
    bool impulse = true;
    testkit::UnitRenderer renderer(unit, 2, [&](std::uint32_t, std::int64_t frame) {
        return impulse && frame == 0 ? 1.0f : 0.0f;
    });
    EXPECT_EQ(unit.instanceCount(), 1u); // a stereo plug-in
    for (int i = 0; i < 100; ++i) ASSERT_EQ(renderer.render(256), noErr);
    EXPECT_GT(peak(renderer.output(0), 256), 0.01f) << "the echo is heard";

    node->reset();
    impulse = false;
    const std::size_t from = renderer.output(0).size();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(renderer.render(256), noErr);
    EXPECT_EQ(peak(renderer.output(0), from), 0.0f);
    EXPECT_EQ(peak(renderer.output(1), from), 0.0f);
}

TEST(LV2AudioUnit, AnInstrumentPlaysTheNotesItsMIDIInstrumentSends) {
    auto node = std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(testkit::instantiateInstalled(testkit::kLV2EPianoURI));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->numberOfInputs(), 0u);
    testkit::UnitRenderer renderer(*node->auAudioUnit(), 2, [](std::uint32_t, std::int64_t) { return 0.0f; });
    ASSERT_EQ(renderer.render(512), noErr);
    EXPECT_EQ(peak(renderer.output(0)), 0.0f);

    ASSERT_TRUE(node->startNote(60, 100, 0));
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(renderer.render(512), noErr);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_GT(peak(renderer.output(0), 512), 0.01f);
    EXPECT_GT(peak(renderer.output(1), 512), 0.01f);

    ASSERT_TRUE(node->stopNote(60, 0));
    for (int i = 0; i < 400; ++i) ASSERT_EQ(renderer.render(512), noErr);
    EXPECT_LT(peak(renderer.output(0), renderer.output(0).size() - 4096), 1e-3f) << "the note has been released";
}

TEST(LV2AudioUnit, AMIDIProcessorRendersSilenceAndAcceptsEvents) {
    auto node = testkit::instantiateInstalled(testkit::kLV2FifthsURI);
    ASSERT_TRUE(node);
    testkit::UnitRenderer renderer(*node->auAudioUnit(), 2, [](std::uint32_t, std::int64_t) { return 1.0f; });
    const std::uint8_t on[] = {0x90, 60, 100};
    ASSERT_TRUE(node->auAudioUnit()->scheduleMIDIEvent(AUEventSampleTimeImmediate + 10, 0, 3, on));
    ASSERT_EQ(renderer.render(128), noErr);
    EXPECT_EQ(peak(renderer.output(0)), 0.0f);
}

TEST(LV2AudioUnit, APluginRequiringAnUnofferedFeatureIsRefusedWithALogLine) {
    platform::CapturedLog log;
    auto component = testkit::installedComponent(testkit::kLV2SamplerURI);
    ASSERT_TRUE(component) << "the example sampler is listed as an instrument";
    EXPECT_EQ(testkit::instantiateInstalled(testkit::kLV2SamplerURI), nullptr);
    const std::string refusal = "Cannot host Exampler: it requires the feature ";
    ASSERT_TRUE(testkit::waitForLogLine(log, refusal));
    // It needs two features we do not offer; lilv's order of them differs between runs, and the
    // line names the first one met.
    const auto messages = log.messages();
    const auto line = std::find_if(messages.begin(), messages.end(),
                                   [&](const std::string& m) { return m.find(refusal) != std::string::npos; });
    ASSERT_NE(line, messages.end());
    const std::string feature = line->substr(line->find(refusal) + refusal.size());
    EXPECT_TRUE(feature == "http://lv2plug.in/ns/ext/worker#schedule" ||
                feature == "http://lv2plug.in/ns/ext/state#loadDefaultState")
        << feature;
}

} // namespace
