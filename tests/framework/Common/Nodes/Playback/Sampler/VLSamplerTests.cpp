/*
 * Checks the sampler node against the unit and DSP kernel beneath it: registration, how settings
 * and setters reach the kernel, note handling, file loading and rendered output. Most tests act on
 * the node and then read the kernel directly, so they see what arrived rather than what the node
 * remembers. Samples become playable in two steps, loading the data and then building the key map.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"

#include "framework/Common/Nodes/Playback/Sampler/SamplerTesting.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"
#include "framework/core/Sampler/MappedSampleBuffer.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace samplertest;
using P = VLSamplerParameters;

namespace {

class VLSamplerNode : public testkit::NodeGraph {
protected:
    // The downcast relies on the sampler's unit being created with this DSP type. The reference
    // belongs to the sampler's unit, so the sampler has to outlive its use.
    VLSamplerDSP& kernel(VLSampler& s) { return *static_cast<VLSamplerDSP*>(s.internalAU()->dsp()); }

    // A sampler whose unit holds a constant sample on every key, not yet rendering.
    std::shared_ptr<VLSampler> loadedSampler() {
        auto s = VLSampler::create();
        s->loadRawSampleData(describeMono(sample));
        // Loading alone does not make a sample reachable by note; the key map has to be built
        // after the last load.
        s->buildKeyMap();
        return s;
    }

    std::vector<float> sample = constantSample(40000, 0.5f);
};

} // namespace

TEST_F(VLSamplerNode, RegistersAndInstantiatesTheSamplerUnit) {
    auto s = VLSampler::create();
    ASSERT_NE(s->internalAU(), nullptr);
    EXPECT_NE(s->avAudioUnit(), nullptr);
    EXPECT_EQ(s->avAudioNode(), s->avAudioUnit());
    const auto registration = AUAudioUnit::registration(VLSampler::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLSampler");
    // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value.
    EXPECT_EQ(registration->version, 4294967295u);
    const AudioComponentDescription& d = VLSampler::ComponentDescription();
    EXPECT_EQ(d.componentType, platform::fourCharCode("aumu"));
    EXPECT_EQ(d.componentSubType, platform::fourCharCode("VLss"));
    EXPECT_EQ(d.componentManufacturer, platform::fourCharCode("VeLr"));
    EXPECT_EQ(d.componentFlags, 2u);
}

// The kernel is read straight after construction, with no render in between. keyATuning is not set
// here, so its 440 shows that defaults are pushed along with the changed settings.
TEST_F(VLSamplerNode, ConstructionPushesEveryValueToTheKernel) {
    VLSampler::Settings settings;
    settings.masterVolume = 0.5;
    settings.filterResonance = 20;
    settings.releaseDuration = 0.25;
    settings.isMonophonic = true;
    settings.oscWidth = 30;
    settings.numberOfVoices = 8;
    settings.keyTrackingFraction = 0.5;
    settings.glideRate = 2;
    auto s = VLSampler::create(settings);
    VLSamplerDSP& k = kernel(*s);
    struct Case { AUParameterAddress address; float value; };
    const Case cases[] = {{P::masterVolume, 0.5f}, {P::filterResonance, 20.0f}, {P::releaseDuration, 0.25f},
                          {P::monophonic, 1.0f},   {P::oscWidth, 30.0f},        {P::numberOfVoices, 8.0f},
                          {P::keyTracking, 0.5f},  {P::glideRate, 2.0f},        {P::keyATuning, 440.0f}};
    for (const Case& c : cases) EXPECT_NEAR(k.getParameter(c.address), c.value, 1e-4f) << "address " << c.address;
    EXPECT_TRUE(k.sampler.isMonophonic) << "pushed at once, before render resources exist";
    EXPECT_EQ(s->rampDuration(), VLSettings::rampDuration());
    // The node reports the global ramp time while the kernel's ramp still has a length of 0
    // samples. The two agree only after setRampDuration is called.
    EXPECT_EQ(k.ramp(P::masterVolume)->durationSamples.load(), 0) << "the node's ramp time is not pushed";
}

TEST_F(VLSamplerNode, SettersSendByTheirKindAndOnlyWhenTheValueChanges) {
    auto s = VLSampler::create();
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    // The observer sees only changes that pass through the parameter tree, which is how the test
    // tells ramped setters from direct ones.
    s->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&sent](AUParameterAddress a, AUValue v) { sent.emplace_back(a, v); });
    // 0.0 equals the resonance the node starts with, so the setter has nothing to send.
    s->setFilterResonance(0.0);
    EXPECT_TRUE(sent.empty()) << "an unchanged resonance sends nothing";
    s->setFilterResonance(6.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(AUParameterAddress(P::filterResonance), 6.0f)) << "ramped through the tree";

    // Release time and legato are written to the unit and reach the kernel without a tree event,
    // so the count of sent events stays at 1 to the end.
    s->setReleaseDuration(0.5);
    EXPECT_EQ(s->internalAU()->number(P::releaseDuration), 0.5);
    EXPECT_NEAR(kernel(*s).getParameter(P::releaseDuration), 0.5f, 1e-6f);
    s->setIsLegato(true);
    EXPECT_EQ(s->internalAU()->number(P::legato), 1.0);
    EXPECT_EQ(kernel(*s).getParameter(P::legato), 1.0f);
    EXPECT_EQ(sent.size(), 1u) << "direct and flag setters bypass the tree";
    EXPECT_TRUE(s->isLegato());
    EXPECT_EQ(s->releaseDuration(), 0.5);
}

TEST_F(VLSamplerNode, TheRampDurationIsSentEveryTime) {
    auto s = VLSampler::create();
    s->setRampDuration(0.01);
    // 0.01 s at 44100 Hz is 441 samples.
    EXPECT_EQ(kernel(*s).ramp(P::masterVolume)->durationSamples.load(), 441);
    // Kernel and unit are set back to 0 behind the node's back, while the node still holds 0.01.
    // The next call passes an unchanged value, so the 441 can return only if the setter skips the
    // comparison that the other setters make.
    kernel(*s).setParameter(P::rampDuration, 0.0f, false);
    s->internalAU()->setNumber(P::rampDuration, 0.0);
    s->setRampDuration(0.01);
    EXPECT_EQ(kernel(*s).ramp(P::masterVolume)->durationSamples.load(), 441) << "sent although unchanged";
    EXPECT_EQ(s->internalAU()->number(P::rampDuration), 0.01);
}

TEST_F(VLSamplerNode, NotesPlayStopAndSilence) {
    auto s = loadedSampler();
    VLSamplerDSP& k = kernel(*s);
    // With a ten second release a stopped voice stays active, so the voice counts below separate
    // stop, which releases, from silence, which ends the voice at once.
    s->setReleaseDuration(10.0);
    // MIDI notes end at 127, so 128 is the first value out of range.
    s->play(128, 100, 0, 0.0);
    EXPECT_EQ(k.sampler.activeVoiceCount(), 0u) << "note 128 does nothing";
    s->play(60, 100, 0, 0.0);
    s->play(62, 100, 0, 0.0);
    EXPECT_EQ(k.sampler.activeVoiceCount(), 2u);
    s->silence(60);
    EXPECT_EQ(k.sampler.activeVoiceCount(), 1u) << "silence ends the voice without release";
    s->stop(62);
    EXPECT_EQ(k.sampler.activeVoiceCount(), 1u) << "stop releases over the release time";
    // Notes 62 (releasing) and 64 (stopped but held by the pedal) are both active until silence
    // removes 62. The one voice left is therefore note 64.
    s->sustainPedal(true);
    s->play(64, 100, 0, 0.0);
    s->stop(64);
    s->silence(62);
    EXPECT_EQ(k.sampler.activeVoiceCount(), 1u) << "the pedal holds the released note";
}

TEST_F(VLSamplerNode, LoadingAnAudioFileLoadsPlanarData) {
    std::vector<float> left(1000), right(1000);
    for (int i = 0; i < 1000; ++i) {
        left[i] = 0.25f;
        right[i] = -0.5f;
    }
    auto written = VLAudioFile::createFileFromFloats({left, right}, VLAudioFile::BaseDirectory::temp, "sampler-stereo.caf");
    ASSERT_TRUE(written.has_value());
    const std::filesystem::path path = (*written)->url();
    // Drops the writing file object before the same path is opened for reading, so the reader does
    // not meet a file still open for writing.
    written->reset();
    auto file = VLAudioFile::forReading(path);
    ASSERT_TRUE(file.has_value());
    auto s = VLSampler::create();
    // Only the mapping comes from this descriptor. It is made for the 40000-frame mono sample, yet
    // the buffer must report 2 channels and 1000 frames, so those come from the file.
    VLSampleDescriptor d = describeMono(sample).sampleDescriptor;
    ASSERT_TRUE(s->loadVLAudioFile(d, **file));
    s->buildKeyMap();
    VeloraCore::MappedSampleBuffer* buffer = kernel(*s).sampler.lookupSample(69, 100);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->channelCount, 2);
    EXPECT_EQ(buffer->sampleCount, 1000);
    EXPECT_NEAR(buffer->samples[10], 0.25f, 1e-4f) << "the left channel first";
    // The core stores each channel as one block, so the right channel begins at index sampleCount:
    // frame 10 is at 1000 + 10.
    EXPECT_NEAR(buffer->samples[1000 + 10], -0.5f, 1e-4f) << "then the right";
    std::filesystem::remove(path);
}

TEST_F(VLSamplerNode, RendersItsNotesInTheEngine) {
    auto s = loadedSampler();
    play(s->avAudioNode());
    s->play(69, 127, 0, 0.0);
    auto buffer = render(512);
    // The sample is constant, so the playback position does not matter; a level of 0.5 at velocity
    // 127 means the voice plays at unity gain by frame 300.
    EXPECT_NEAR(buffer->floatChannelData()[0][300], 0.5f, 1e-5f);
    EXPECT_NEAR(buffer->floatChannelData()[1][300], 0.5f, 1e-5f) << "a mono sample sounds on both sides";
}
