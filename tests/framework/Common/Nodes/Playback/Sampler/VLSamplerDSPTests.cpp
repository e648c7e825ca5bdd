/*
 * Drives the sampler kernel directly, without its audio unit, and looks at both the output and the
 * fields of the core. KernelRig prepares a kernel with one sample on all keys and keeps the
 * running sample time; events carry absolute times on that clock, so tests build them from
 * rig.time. Parameters set between cycles are taken up while rendering, which is why a short
 * render usually comes between a set and its check. Rendering works in chunks of at most 16
 * frames, and most expected numbers for glides follow from that step.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"

#include "framework/Common/Nodes/Playback/Sampler/SamplerTesting.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerBridge.hpp"
#include "framework/core/Sampler/SamplerVoice.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace samplertest;
using P = VLSamplerParameters;

namespace {

// A kernel set up as its unit does at allocation, with a constant looped sample on every key.
struct KernelRig {
    std::unique_ptr<VLSamplerDSP> kernel = std::make_unique<VLSamplerDSP>(kRate);
    // Kept as a member because describeMono passes on a pointer into it and not a copy.
    std::vector<float> sample;
    testkit::KernelBuffers buffers{2, 4096};
    // Sample time at which the next cycle starts. Code that moves the kernel on without render()
    // must advance it too.
    std::int64_t time = 0;

    // The kernel is initialised before data is loaded, and the key map is built last because it
    // spreads the loaded sample over the keys.
    explicit KernelRig(std::vector<float> data = constantSample(40000, 0.5f)) : sample(std::move(data)) {
        kernel->init(2, kRate);
        EXPECT_TRUE(doVLSamplerLoadData(kernel.get(), describeMono(sample)));
        doVLSamplerBuildKeyMap(kernel.get());
    }

    // Renders `frames` frames with `events`; returns the left channel of them.
    std::vector<float> render(std::uint32_t frames, const AURenderEvent* events = nullptr) {
        // The kernel adds to what the buffer holds, so it is cleared for each cycle; otherwise the
        // previous output would be heard again. `frames` can be at most 4096, the size of the
        // buffers.
        buffers.fillOutput(0.0f);
        buffers.window(0, frames);
        testkit::renderCycle(*kernel, nullptr, buffers.output(), frames, time, events);
        time += frames;
        return std::vector<float>(buffers.outputChannel(0).begin(), buffers.outputChannel(0).begin() + frames);
    }
};

// `time` is absolute, not an offset into the cycle. `length` can be set apart from the bytes to
// make a message that is too short.
AUMIDIEvent midi(std::int64_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                 std::uint16_t length = 3) {
    AUMIDIEvent e;
    e.eventSampleTime = time;
    e.length = length;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return e;
}

// The result points at the caller's event, which must stay alive until the cycle has been
// rendered.
const AURenderEvent* asEvent(AUMIDIEvent& e) { return reinterpret_cast<const AURenderEvent*>(&e); }

// Returns the length when all samples are zero, so tests for silence compare the result with
// size().
std::size_t firstNonZero(const std::vector<float>& x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) return i;
    return x.size();
}

} // namespace

TEST(VLSamplerDSP, AddressesSetAndReadBackAsTheirKindSays) {
    struct Case {
        const char* name;
        AUParameterAddress address;
        float set;
        float readBack;
        float tolerance;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows cover the different kinds of value: ramped ones read back as set, switches turn on
    // only above 0.5, whole numbers drop their fraction and saturate, and voices are held between
    // 1 and 64. As a float, 4294967295 is rounded to 4294967296, so the huge cutoff can be
    // compared with zero tolerance.
    const Case cases[] = {
        {"master volume", P::masterVolume, 0.25f, 0.25f, 0.0f},
        {"pitch bend", P::pitchBend, -3.0f, -3.0f, 0.0f},
        {"glide rate", P::glideRate, 2.0f, 2.0f, 0.0f},
        {"pitch envelope depth", P::pitchADSRSemitones, 12.0f, 12.0f, 0.0f},
        {"resonance 20 dB", P::filterResonance, 20.0f, 20.0f, 1e-4f},
        {"resonance -20 dB", P::filterResonance, -20.0f, -20.0f, 1e-4f},
        {"attack", P::attackDuration, 0.5f, 0.5f, 1e-6f},
        {"sustain above 1 is held at 1", P::sustainLevel, 3.0f, 1.0f, 0.0f},
        {"pitch sustain", P::pitchSustainLevel, 0.25f, 0.25f, 0.0f},
        {"filter enable above half", P::filterEnable, 0.6f, 1.0f, 0.0f},
        {"filter enable at half is off", P::filterEnable, 0.5f, 0.0f, 0.0f},
        {"legato", P::legato, 1.0f, 1.0f, 0.0f},
        {"osc width whole part", P::oscWidth, 42.9f, 42.0f, 0.0f},
        {"osc width negative saturates at 0", P::oscWidth, -5.0f, 0.0f, 0.0f},
        {"osc width NaN gives 0", P::oscWidth, nan, 0.0f, 0.0f},
        {"user cutoff huge saturates", P::userCutoff, 1e20f, 4294967295.0f, 0.0f},
        {"key A tuning", P::keyATuning, 432.7f, 432.0f, 0.0f},
        {"voices 0 are held at 1", P::numberOfVoices, 0.0f, 1.0f, 0.0f},
        {"voices 200 are held at 64", P::numberOfVoices, 200.0f, 64.0f, 0.0f},
        {"key tracking stored", P::keyTracking, -1.5f, -1.5f, 0.0f},
        {"velocity scaling stored", P::filterEnvelopeVelocityScaling, 0.75f, 0.75f, 0.0f},
        {"ramp time reads 0", P::rampDuration, 0.5f, 0.0f, 0.0f},
        {"address 41 is ignored", 41, 5.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new kernel per row keeps one setting from affecting the next.
        KernelRig rig;
        rig.kernel->setParameter(c.address, c.set, false);
        rig.render(16); // the ramps take the target up at their step
        EXPECT_NEAR(rig.kernel->getParameter(c.address), c.readBack, c.tolerance);
    }
}

TEST(VLSamplerDSP, ResonanceReachesTheCoreAsDamping) {
    struct Case { float dB; float damping; };
    // Damping is the inverse of the linear gain, 10^(-dB/20): 20 dB gives 0.1, -20 dB gives 10 and
    // 0 dB gives 1.
    for (const Case c : {Case{20.0f, 0.1f}, Case{-20.0f, 10.0f}, Case{0.0f, 1.0f}}) {
        KernelRig rig;
        rig.kernel->setParameter(P::filterResonance, c.dB, false);
        rig.render(16);
        EXPECT_NEAR(rig.kernel->sampler.linearResonance, c.damping, 1e-5f) << c.dB << " dB";
    }
}

TEST(VLSamplerDSP, ARampTimeGlidesTheRampedAddressesWhileOthersSwitchAtTheNextChunk) {
    KernelRig rig;
    // 0.01 s at 44100 Hz is 441 frames. The duration is set before the targets, so that the later
    // change of volume glides.
    rig.kernel->setParameter(P::rampDuration, 0.01f, false);
    for (AUParameterAddress a : {P::masterVolume, P::pitchBend, P::filterResonance, P::glideRate, P::pitchADSRSemitones})
        EXPECT_EQ(rig.kernel->ramp(a)->durationSamples.load(), 441) << "address " << a;
    EXPECT_EQ(rig.kernel->ramp(P::filterEnable), nullptr);
    // Puts the volume at 0 without a glide and renders it in, giving the glide below a known
    // start.
    rig.kernel->setParameter(P::masterVolume, 0.0f, true);
    rig.render(16);
    rig.kernel->setParameter(P::masterVolume, 1.0f, false);
    rig.kernel->setParameter(P::filterEnable, 1.0f, false);
    rig.render(16);
    EXPECT_TRUE(rig.kernel->sampler.isFilterEnabled) << "the flag switches at the next chunk";
    EXPECT_EQ(rig.kernel->sampler.masterVolume, 0.0f) << "the glide starts from the step that takes it up";
    rig.render(16);
    EXPECT_NEAR(rig.kernel->sampler.masterVolume, 16.0f / 441.0f, 1e-6f) << "one chunk into the glide";
    // The glide has covered 32 frames. These 384 are stepped at the starts of their chunks, the
    // last one at frame 400 of the glide, so it is still short of 441.
    rig.render(384);
    EXPECT_LT(rig.kernel->sampler.masterVolume, 1.0f) << "still gliding before 441 frames";
    // The steps now fall at 416, 432, 448 and 464. The third passes 441, where the volume must
    // rest exactly on its target.
    rig.render(64);
    EXPECT_EQ(rig.kernel->sampler.masterVolume, 1.0f);
}

TEST(VLSamplerDSP, WithoutARampTimeChangesApplyAtOnceAndImmediateJumps) {
    KernelRig rig;
    rig.kernel->setParameter(P::pitchBend, 7.0f, false);
    rig.render(16);
    EXPECT_EQ(rig.kernel->sampler.pitchOffset, 7.0f);
    // A full second of glide is set on purpose: if the immediate flag were ignored, the bend would
    // still be close to 7 after one chunk.
    rig.kernel->setParameter(P::rampDuration, 1.0f, false);
    rig.kernel->setParameter(P::pitchBend, -2.0f, true);
    rig.render(16);
    EXPECT_EQ(rig.kernel->sampler.pitchOffset, -2.0f) << "immediate skips the glide";
}

TEST(VLSamplerDSP, ProcessRunsChunksOf16CountedFromEachStretch) {
    // A gliding volume shows the sample time of the last ramp step: each chunk steps once at its first frame.
    struct Case {
        const char* name;
        std::int64_t cutAt; // frame of an event inside the second cycle, or -1
        float lastStep;     // sample time of the last step in the second cycle
    };
    // After 40 frames, an uncut cycle of 24 has chunks of 16 and 8 and steps at 40 and 56. An
    // event at frame 8 splits it into stretches of 8 and 16, which step at 40 and 48, so the last
    // step comes earlier.
    const Case cases[] = {{"a whole cycle of 24 after 40", -1, 56.0f}, {"a cycle cut at frame 8", 8, 48.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelRig rig;
        rig.kernel->setParameter(P::rampDuration, 0.01f, false);
        rig.kernel->setParameter(P::masterVolume, 0.0f, true);
        rig.kernel->setParameter(P::masterVolume, 1.0f, false);
        rig.render(40); // chunks of 16, 16 and 8 step at 0, 16 and 32
        EXPECT_NEAR(rig.kernel->sampler.masterVolume, 32.0f / 441.0f, 1e-6f);
        // The controller message is there only to split the cycle; no note is playing. With cutAt
        // at -1 the event is built but not passed on.
        AUMIDIEvent cut = midi(rig.time + c.cutAt, 0xB0, 1, 0);
        rig.render(24, c.cutAt >= 0 ? asEvent(cut) : nullptr);
        EXPECT_NEAR(rig.kernel->sampler.masterVolume, c.lastStep / 441.0f, 1e-6f);
    }
}

// A cycle the engine leaves out moves the vibrato and the glides as rendering it quiet does:
// with the glides at rest (moved in one go) and with glides running through the cycles (moved
// chunk by chunk until they rest), in cycles of whole chunks and not. A note played afterwards
// then sounds sample for sample as on a kernel that rendered every quiet cycle.
TEST(VLSamplerDSP, ACycleLeftOutMovesTheVibratoAndTheGlidesAsRenderingItQuietDoes) {
    struct Case {
        const char* name;
        std::uint32_t frames;
        bool glides;
    };
    const Case cases[] = {{"resting, cycles of 256", 256, false},
                          {"resting, cycles of 250", 250, false},
                          {"gliding, cycles of 256", 256, true},
                          {"gliding, cycles of 100", 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelRig rendered(sineSample(40000, 440.0)), skipped(sineSample(40000, 440.0));
        for (KernelRig* rig : {&rendered, &skipped}) {
            // 0.02 s is about 882 frames. Nine cycles of 100 make 900, so in the shortest gliding
            // case the glide ends within the last cycle and both its running and its resting part
            // are compared.
            rig->kernel->setParameter(P::rampDuration, c.glides ? 0.02f : 0.0f, false);
            rig->kernel->setParameter(P::vibratoDepth, 1.0f, false);
            rig->kernel->setParameter(P::vibratoFrequency, 7.0f, false);
            rig->kernel->setParameter(P::masterVolume, 0.7f, false);
        }
        for (int cycle = 0; cycle < 9; ++cycle) {
            rendered.render(c.frames);
            // skipFrames stands in for a rendered cycle of the same length. The rig's clock is
            // moved by hand, as render() is not called on this side.
            skipped.kernel->skipFrames(skipped.time, c.frames);
            skipped.time += c.frames;
            EXPECT_EQ(skipped.kernel->sampler.masterVolume, rendered.kernel->sampler.masterVolume) << "cycle " << cycle;
            EXPECT_EQ(skipped.kernel->sampler.vibratoDepth, rendered.kernel->sampler.vibratoDepth) << "cycle " << cycle;
        }
        EXPECT_EQ(rendered.kernel->sampler.masterVolume, 0.7f) << "the glides have ended";
        AUMIDIEvent onRendered = midi(rendered.time, 0x90, 69, 100), onSkipped = midi(skipped.time, 0x90, 69, 100);
        const std::vector<float> heard = rendered.render(4096, asEvent(onRendered));
        const std::vector<float> afterSkips = skipped.render(4096, asEvent(onSkipped));
        // Two silent outputs would also be equal, so the peak makes sure that there is a note to
        // compare.
        float peak = 0.0f;
        for (const float x : heard) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.05f) << "the note sounds";
        std::size_t differing = 0;
        // Samples are compared exactly: a small slip in the vibrato phase would change the pitch
        // curve and with it the sine.
        for (std::size_t i = 0; i < heard.size(); ++i) differing += heard[i] != afterSkips[i];
        EXPECT_EQ(differing, 0u) << "the vibrato's phase moved on as in rendering";
    }
}

TEST(VLSamplerDSP, MIDINotesStartAndStopAtTheirSampleOffsets) {
    KernelRig rig;
    AUMIDIEvent on = midi(37, 0x93, 69, 100);
    std::vector<float> out = rig.render(128, asEvent(on));
    EXPECT_EQ(firstNonZero(out), 37u) << "the channel nibble is ignored and the note starts at its frame";
    // The note began on channel nibble 3 and is released on 0, so the release ignores the channel
    // as the start did.
    AUMIDIEvent off = midi(rig.time + 5, 0x80, 69, 0);
    rig.kernel->setParameter(P::releaseDuration, 0.0f, false);
    // The release falls inside this cycle, so its output may still hold sound; silence is required
    // only of the next one.
    rig.render(64, asEvent(off));
    std::vector<float> after = rig.render(64);
    EXPECT_EQ(rig.kernel->sampler.activeVoiceCount(), 0u);
    EXPECT_EQ(firstNonZero(after), after.size());
}

TEST(VLSamplerDSP, ANoteOnWithVelocityZeroIsANoteOff) {
    KernelRig rig;
    AUMIDIEvent on = midi(0, 0x90, 60, 100);
    rig.render(64, asEvent(on));
    ASSERT_EQ(rig.kernel->sampler.activeVoiceCount(), 1u);
    AUMIDIEvent zero = midi(rig.time, 0x90, 60, 0);
    rig.render(64, asEvent(zero));
    // Gives the released voice another cycle to end before the voices are counted.
    rig.render(64);
    EXPECT_EQ(rig.kernel->sampler.activeVoiceCount(), 0u) << "no voice is held by a silent note";
    AUMIDIEvent lone = midi(rig.time, 0x90, 61, 0);
    rig.render(64, asEvent(lone));
    EXPECT_EQ(rig.kernel->sampler.activeVoiceCount(), 0u) << "a lone velocity 0 starts nothing";
}

TEST(VLSamplerDSP, AllNotesOffReleasesEveryVoiceAndTheSamplerStaysPlayable) {
    KernelRig rig;
    rig.kernel->setParameter(P::releaseDuration, 0.0f, false);
    AUMIDIEvent pedal = midi(0, 0xB0, 64, 127);
    rig.render(16);
    // The pedal goes down before the notes start, so an ordinary release would be held by it. That
    // makes the count of zero below say something about controller 123.
    doVLSamplerSustainPedal(rig.kernel.get(), true);
    for (std::uint8_t note : {60, 64, 67}) doVLSamplerPlayNote(rig.kernel.get(), note, 100, 0.0);
    rig.render(64, asEvent(pedal));
    ASSERT_EQ(rig.kernel->sampler.activeVoiceCount(), 3u);
    AUMIDIEvent allOff = midi(rig.time, 0xB5, 123, 0);
    rig.render(64, asEvent(allOff));
    rig.render(64);
    EXPECT_EQ(rig.kernel->sampler.activeVoiceCount(), 0u) << "the pedal does not hold them";
    EXPECT_FALSE(rig.kernel->sampler.stoppingAllVoices) << "controller 123 is not the loading mute";
    // The event lies three frames into the cycle, so the first sound at index 3 also shows that
    // nothing of the old voices is left.
    AUMIDIEvent again = midi(rig.time + 3, 0x90, 62, 90);
    std::vector<float> out = rig.render(64, asEvent(again));
    EXPECT_EQ(firstNonZero(out), 3u) << "the next note plays";
}

TEST(VLSamplerDSP, OtherMIDIMessagesAreIgnored) {
    struct Case { const char* name; AUMIDIEvent event; };
    // The first row has the bytes of a valid note-on and differs only in its length of 2, so the
    // length alone must rule it out. The last two rows have data bytes beyond MIDI's limit of 127.
    const Case cases[] = {
        {"two bytes", midi(0, 0x90, 60, 100, 2)},
        {"controller 7", midi(0, 0xB0, 7, 0)},
        {"pitch bend", midi(0, 0xE0, 0, 64)},
        {"note above 127", midi(0, 0x90, 200, 100)},
        {"velocity above 127", midi(0, 0x90, 60, 200)},
    };
    // Copied for each row because asEvent takes a non-const event.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        KernelRig rig;
        std::vector<float> out = rig.render(64, asEvent(c.event));
        EXPECT_EQ(firstNonZero(out), out.size());
        EXPECT_EQ(rig.kernel->sampler.activeVoiceCount(), 0u);
    }
}

TEST(VLSamplerDSP, VoicesAreAddedIntoTheOutput) {
    KernelRig rig;
    // Renders by hand, since rig.render() would clear the output first and hide whether the kernel
    // adds or overwrites.
    rig.buffers.fillOutput(0.25f);
    rig.buffers.window(0, 64);
    testkit::renderCycle(*rig.kernel, nullptr, rig.buffers.output(), 64, 0);
    EXPECT_EQ(rig.buffers.outputChannel(0)[10], 0.25f) << "no voice leaves the output as it was";
    doVLSamplerPlayNote(rig.kernel.get(), 69, 127, 0.0);
    rig.buffers.fillOutput(0.25f);
    testkit::renderCycle(*rig.kernel, nullptr, rig.buffers.output(), 64, 64);
    // Frame 40 lies past the onset, where the voice has reached the full 0.5 of its sample.
    EXPECT_NEAR(rig.buffers.outputChannel(0)[40], 0.75f, 1e-6f) << "a voice of 0.5 adds to 0.25";
}

TEST(VLSamplerDSP, ControlThreadCommandsQueueWhileAllocatedAndApplyAtOnceAfterDeinit) {
    VLSamplerDSP kernel(kRate);
    kernel.init(2, kRate);
    std::vector<float> data = constantSample(20000, 0.5f);
    doVLSamplerLoadData(&kernel, describeMono(data));
    doVLSamplerBuildKeyMap(&kernel);
    // init() has put the kernel into its allocated state and nothing renders here, so the change
    // stays queued until deinit() takes it over.
    kernel.setParameter(P::monophonic, 1.0f, false);
    EXPECT_FALSE(kernel.sampler.isMonophonic) << "queued for the render thread";
    kernel.deinit();
    EXPECT_TRUE(kernel.sampler.isMonophonic) << "taken over once no render runs";
}

TEST(VLSamplerDSP, RenderingWithNotesRampsAndMIDIAllocatesNothing) {
    KernelRig rig(sineSample(40000, 440.0));
    rig.kernel->setParameter(P::rampDuration, 0.005f, false);
    rig.kernel->setParameter(P::filterEnable, 1.0f, false);
    // Takes up the settings before the watch begins, so that only the steady work of the cycles is
    // counted.
    rig.render(64);
    testkit::RenderAllocationWatch watch;
    for (int cycle = 0; cycle < 20; ++cycle) {
        AUMIDIEvent on = midi(rig.time + 3, 0x90, static_cast<std::uint8_t>(48 + cycle), 100);
        // Releases the note of the cycle before: cycle 5 starts note 53 and stops note 52. Voices
        // thus overlap for a while, and the first cycle's note-off finds no note to stop.
        AUMIDIEvent off = midi(rig.time + 100, 0x80, static_cast<std::uint8_t>(47 + cycle), 0);
        // The events form a linked list in order of time, offset 3 before offset 100. Both are
        // locals that live until this cycle has been rendered.
        on.next = reinterpret_cast<AURenderEvent*>(&off);
        // The target differs from cycle to cycle, so a new cutoff glide starts each time and is
        // covered by the watch.
        rig.kernel->setParameter(P::filterCutoff, 2.0f + static_cast<float>(cycle % 5), false);
        rig.render(256, asEvent(on));
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

TEST(VLSamplerDSP, PassesTheKernelChecks) {
    struct Case { const char* name; bool playing; };
    for (const Case c : {Case{"empty sampler", false}, Case{"held notes on a constant sample", true}}) {
        testkit::KernelKitOptions options;
        options.name = c.name;
        options.hasInput = false;
        // The kernel adds its voices into the output, which its unit clears before each cycle.
        options.silenceGivesSilence = false;
        // The configure lambda captures this pointer by value, so the sample data stays alive for
        // as long as the options can still set up kernels from it.
        auto sample = std::make_shared<std::vector<float>>(constantSample(200000, 0.5f));
        // Gives each check an initialised kernel with the channel count and rate the kit asks for;
        // what it plays is added separately in configure.
        options.make = [](int channels, double rate) -> std::unique_ptr<VLDSPBase> {
            auto kernel = std::make_unique<VLSamplerDSP>(rate);
            kernel->init(channels, rate);
            return kernel;
        };
        if (c.playing) {
            options.configure = [sample](VLDSPBase& k) {
                k.setParameter(P::rampDuration, 0.01f, false);
                doVLSamplerLoadData(&k, describeMono(*sample));
                doVLSamplerBuildKeyMap(&k);
                doVLSamplerPlayNote(&k, 69, 127, 0.0);
                doVLSamplerPlayNote(&k, 57, 127, 0.0);
                // Past the attack, so that every check starts from the same steady sound.
                testkit::KernelBuffers settle(2, 2048);
                // Rendered at sample times -4096 to -2048, so this preparation does not use up any
                // time from 0 on.
                testkit::renderCycle(k, nullptr, settle.output(), 2048, -4096);
            };
            // Two voices of 0.5 at full volume; the volume glides in steps of one chunk of a 441-frame ramp.
            options.step = testkit::ParameterStep{P::masterVolume, 0.0f, 1.0f, 441, 16.0f / 441.0f + 1e-4f, 0};
        }
        testkit::runKernelChecks(options);
    }
}
