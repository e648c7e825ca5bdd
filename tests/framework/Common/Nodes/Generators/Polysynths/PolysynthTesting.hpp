#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace polytest {

// A polyphonic unit made on its own, with render resources, rendered cycle by cycle into
// two channels (or `channels`) that keep every frame.
template <class Unit>
class UnitRig {
public:
    explicit UnitRig(std::uint32_t channels = 2, bool allocate = true) : channels_(channels), out_(channels) {
        auto made = AUAudioUnit::make<Unit>(AudioComponentDescription{}, 0);
        EXPECT_TRUE(made.has_value());
        unit = std::static_pointer_cast<Unit>(*made);
        if (allocate) {
            EXPECT_TRUE(unit->allocateRenderResources().has_value());
        }
    }
    ~UnitRig() {
        if (unit->renderResourcesAllocated()) unit->deallocateRenderResources();
    }

    // Renders `frames` frames in cycles of `block`. Control thread (enters a render scope).
    void render(std::uint32_t frames, std::uint32_t block = 256) {
        while (frames > 0) {
            const std::uint32_t n = std::min(block, frames);
            std::vector<std::vector<float>> buffers(channels_, std::vector<float>(n, 12345.0f));
            AudioBufferList list;
            list.mNumberBuffers = channels_;
            for (std::uint32_t c = 0; c < channels_; ++c) list.mBuffers[c] = {1, n * 4, buffers[c].data()};
            AudioTimeStamp stamp;
            stamp.mSampleTime = static_cast<double>(time_);
            stamp.mFlags = kAudioTimeStampSampleTimeValid;
            AudioUnitRenderActionFlags flags = 0;
            {
                platform::RenderThreadScope scope;
                EXPECT_EQ(unit->render(&flags, &stamp, n, 0, &list, {}), noErr);
            }
            for (std::uint32_t c = 0; c < channels_; ++c)
                out_[c].insert(out_[c].end(), buffers[c].begin(), buffers[c].end());
            time_ += n;
            frames -= n;
        }
    }

    const std::vector<float>& channel(std::uint32_t c) const { return out_[c]; }
    std::vector<float> tail(std::uint32_t frames, std::uint32_t c = 0) const {
        return std::vector<float>(out_[c].end() - frames, out_[c].end());
    }
    VLPolyphonicDSPKernel& kernel() { return *unit->kernelPtr(); }

    std::shared_ptr<Unit> unit;

private:
    std::uint32_t channels_;
    std::vector<std::vector<float>> out_;
    std::int64_t time_ = 0;
};

// Fills every table slot a unit has with one cycle of a sine of `size` points, or with the
// constant `level` when it is not 0.
template <class Unit>
void fillTables(Unit& unit, std::uint32_t size = 4096, float level = 0.0f) {
    constexpr std::uint32_t count = Unit::KernelType::kTableCount;
    for (std::uint32_t t = 0; t < count; ++t) {
        if constexpr (count == 1) unit.setupWaveform(size);
        else if constexpr (count > 1) unit.setupWaveform(t, size);
        for (std::uint32_t i = 0; i < size; ++i) {
            const float v = level != 0.0f ? level
                                          : static_cast<float>(std::sin(2.0 * 3.14159265358979 * i / size));
            if constexpr (count == 1) unit.setWaveformValue(v, i);
            else if constexpr (count > 1) unit.setWaveform(t, v, i);
        }
    }
}

// Every member of either family sounding a plain sine: its tables one sine cycle, an FM
// member's modulation index 0.
template <class Unit>
void prepareSine(Unit& unit) {
    fillTables(unit);
    for (const VLPolyphonicParameter& row : Unit::KernelType::table)
        if (std::string_view(row.tree.identifier) == "modulationIndex") unit.setValue(row.tree.address, 0.0f);
}

// The frequency of a periodic signal from its rising zero crossings over [from, to).
inline double crossingFrequency(const std::vector<float>& x, double rate, std::size_t from, std::size_t to) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double a = x[i - 1], b = x[i];
        if (a < 0.0 && b >= 0.0) {
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// Plays notes on a fresh unit of either family (attack 0, addresses 0 and 4 common to both)
// and measures their pitch under the bend.
template <class Unit>
void checkPitchAndBend(const char* name) {
    struct Case {
        const char* what;
        int note;
        float bend;
        bool twoArgument;
        double expected;
    };
    const Case cases[] = {
        {"note 69", 69, 0, false, 440.0},
        {"note 60 by its number", 60, 0, true, 261.626},
        {"an octave of bend", 69, 12, false, 880.0},
        {"an octave down", 69, -12, false, 220.0},
        {"bend held at 22050 Hz before the vibrato", 120, 48, false, 22050.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name) + ": " + c.what);
        UnitRig<Unit> rig;
        prepareSine(*rig.unit);
        rig.unit->setValue(0, 0.0f);       // attack
        rig.unit->setValue(4, c.bend);     // bend
        if (c.twoArgument) rig.unit->startNote(static_cast<std::uint8_t>(c.note), 127);
        else rig.unit->startNote(static_cast<std::uint8_t>(c.note), 127, 440.0f * std::exp2((c.note - 69) / 12.0f));
        rig.render(44100);
        EXPECT_EQ(rig.channel(0), rig.channel(1));
        if (c.expected >= 22050.0) {
            // At the Nyquist frequency the voice stays finite and bounded.
            for (float x : rig.channel(0)) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f);
            continue;
        }
        EXPECT_NEAR(crossingFrequency(rig.channel(0), 44100.0, 2000, 44100), c.expected, 0.0005 * c.expected);
    }
}

// The kit's options for a member kernel: tables of 512 points from `sample(i)`, the settings
// of `configure`, then notes 60 and `secondNote` held. Reset silences the voices and rewinds
// the modulations, so the kit's reset plays the two notes again.
template <class Kernel>
testkit::KernelKitOptions kitOptions(const char* name, std::function<float(std::uint32_t)> sample,
                                     std::function<void(Kernel&)> configure, int secondNote) {
    const auto play = [secondNote](Kernel& kernel) {
        kernel.startNote(60, 100);
        kernel.startNote(secondNote, secondNote == 67 ? 80 : 70);
    };
    testkit::FirstGenerationHooks<Kernel> hooks;
    hooks.rampFrames = 1024;
    hooks.reset = [play](Kernel& kernel) {
        kernel.reset();
        play(kernel);
    };
    auto options = testkit::firstGenerationOptions<Kernel>(name, hooks);
    options.hasInput = false;
    options.silenceGivesSilence = false;
    options.configure = [play, sample, configure](VLDSPBase& adapter) {
        auto& kernel = testkit::firstGenerationKernel<Kernel>(adapter);
        for (std::uint32_t t = 0; t < Kernel::kTableCount; ++t) {
            kernel.tables().setup(t, 512);
            for (std::uint32_t i = 0; i < 512; ++i) kernel.tables().write(t, i, sample(i));
        }
        configure(kernel);
        play(kernel);
    };
    return options;
}

// A three-byte MIDI event for `DSPKernel::handleMIDIEvent`.
inline AUMIDIEvent midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint16_t length = 3) {
    AUMIDIEvent e;
    e.length = length;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return e;
}

// An FNV-1a hash of the bits of a unit's rendered output (both channels) for a fixed
// passage: three notes at different velocities, one released, over calls of several sizes,
// with every member's sound on (filter envelope, resonance, key tracking, pitch envelope
// where the family has them), and with the vibrato and the filter LFO at depth 0 or moving.
template <class Unit>
std::uint64_t renderChecksum(bool modulated) {
    UnitRig<Unit> rig;
    Unit& unit = *rig.unit;
    prepareSine(unit);
    const auto set = [&unit](const char* identifier, float value) {
        for (const VLPolyphonicParameter& row : Unit::KernelType::table)
            if (std::string_view(row.tree.identifier) == identifier) unit.setValue(row.tree.address, value);
    };
    set("attackDuration", 0.01f);
    set("releaseDuration", 0.05f);
    set("filterCutoffFrequency", 2500.0f);
    set("filterResonance", 0.6f);
    set("filterEnvelopeStrength", 0.3f);
    set("filterAttackDuration", 0.02f);
    set("filterKeyTracking", 0.5f);
    set("filterVelocity", 0.5f);
    set("pitchADSRSemitones", 2.0f);
    set("pulseWidth", 0.3f);
    set("phaseDistortion", 0.4f);
    set("index", 1.5f);
    if (modulated) {
        set("vibratoDepth", 0.5f);
        set("vibratoRate", 5.0f);
        set("filterLFODepth", 0.5f);
        set("filterLFORate", 2.0f);
    }
    unit.startNote(48, 100);
    unit.startNote(60, 80);
    unit.startNote(67, 127);
    rig.render(1000, 256);
    unit.stopNote(60);
    rig.render(3000, 173);
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t c = 0; c < 2; ++c)
        for (float x : rig.channel(c)) {
            std::uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        }
    return hash;
}

// A member's pinned figures of `renderChecksum`, without and with modulation.
struct PinnedPassage {
    const char* name;
    std::uint64_t (*checksum)(bool modulated);
    std::uint64_t plain;
    std::uint64_t modulated;
};

// The rendered output of the fixed passage, pinned bit for bit: a change of the voice loops
// that should leave the sound alone (an optimisation) must keep these figures. A deliberate
// change of the sound updates them.
template <std::size_t N>
void checkPinnedPassages(const PinnedPassage (&cases)[N]) {
    for (const PinnedPassage& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.checksum(false), c.plain);
        EXPECT_EQ(c.checksum(true), c.modulated);
    }
}

// A named direct setter of a unit `Unit`, a value for it and the value it must hold.
template <class Unit>
struct NamedSetterCase {
    const char* name;
    void (Unit::*set)(float);
    float (Unit::*get)() const noexcept;
    const char* identifier;
    float input;
    float held;
};

// Each named setter holds its value at its getter, the kernel and the tree's read-back: at
// once on a unit without render resources, from the next render call on one that renders.
template <class Unit, std::size_t N>
void checkNamedSetters(const NamedSetterCase<Unit> (&cases)[N]) {
    for (const NamedSetterCase<Unit>& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool rendering : {false, true}) {
            SCOPED_TRACE(rendering ? "rendering" : "before render resources");
            UnitRig<Unit> rig(2, rendering);
            Unit& unit = *rig.unit;
            (unit.*c.set)(c.input);
            if (rendering) rig.render(1);
            const auto& parameter = (*unit.parameterTree())[c.identifier];
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ((unit.*c.get)(), c.held);
            EXPECT_EQ(rig.kernel().value(parameter->address()), c.held);
            EXPECT_EQ(parameter->value(), c.held) << "the tree reads the value back";
        }
    }
}

} // namespace polytest
