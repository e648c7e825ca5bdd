#pragma once

#include "framework/core/VLAudioUnitBase.hpp"
#include "framework/core/VLDSPBase.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gentest {

// Renders generator kernels cycle by cycle at advancing sample times and keeps every frame.
class Render {
public:
    Render(VLDSPBase& kernel, int channels) : kernel_(kernel), channels_(channels), out_(channels) {}

    // Renders `frames` more frames in cycles of `block`; `events` (sample times from the
    // start of the render) go with the first cycle. Control thread (enters a render scope).
    void frames(std::uint32_t frames, std::uint32_t block = 256, const AURenderEvent* events = nullptr) {
        while (frames > 0) {
            const std::uint32_t n = std::min(block, frames);
            testkit::KernelBuffers buffers(channels_, n);
            buffers.fillOutput(12345.0f);
            testkit::renderCycle(kernel_, nullptr, buffers.output(), n, time_, events);
            events = nullptr;
            for (int c = 0; c < channels_; ++c)
                out_[c].insert(out_[c].end(), buffers.outputChannel(c).begin(), buffers.outputChannel(c).end());
            time_ += n;
            frames -= n;
        }
    }

    const std::vector<float>& channel(int c) const { return out_[static_cast<std::size_t>(c)]; }
    std::int64_t time() const noexcept { return time_; }

private:
    VLDSPBase& kernel_;
    int channels_;
    std::vector<std::vector<float>> out_;
    std::int64_t time_ = 0;
};

// The frequency of a periodic signal from its rising crossings of its mean over [from, to),
// each crossing placed by linear interpolation.
inline double crossingFrequency(const std::vector<float>& x, double rate, std::size_t from, std::size_t to) {
    double mean = 0.0;
    for (std::size_t i = from; i < to; ++i) mean += x[i];
    mean /= static_cast<double>(to - from);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0.0 && b >= 0.0) {
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * rate / (last - first);
}

// Whether every channel carries the same samples as channel 0.
inline bool channelsAgree(const Render& render, int channels) {
    for (int c = 1; c < channels; ++c)
        if (render.channel(c) != render.channel(0)) return false;
    return true;
}

// Sets up a kernel's single wave table of `size` points: one sine cycle, or the constant
// `level` when it is not 0.
inline void setUpWaveform(VLDSPBase& kernel, std::uint32_t size, float level = 0.0f) {
    kernel.setupWaveform(size);
    for (std::uint32_t i = 0; i < size; ++i)
        kernel.setWaveformValue(i, level != 0.0f ? level : static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / size)));
}

// A factory of kernels with their wave table bound, as their unit leaves them after allocation.
template <VLDSPBase* (*factory)(int, double), int size = 4096>
std::unique_ptr<VLDSPBase> withWaveform(int channels, double rate, float level = 0.0f) {
    std::unique_ptr<VLDSPBase> k(factory(channels, rate));
    setUpWaveform(*k, size, level);
    k->init(channels, rate);
    return k;
}

// The kit's options for a generator kernel made by `factory`; `configure` runs after reset.
template <class Factory, class Configure>
testkit::KernelKitOptions generatorOptions(std::string name, Factory factory, Configure configure, int channels = 2) {
    testkit::KernelKitOptions options;
    options.name = std::move(name);
    options.make = [factory](int c, double rate) { return std::unique_ptr<VLDSPBase>(factory(c, rate)); };
    options.channelCount = channels;
    options.hasInput = false;
    options.silenceGivesSilence = false;
    options.configure = configure;
    return options;
}

// One row a unit's tree must hold, with the value it reads after the unit is built.
struct TreeRow {
    const char* identifier;
    const char* name;
    float minimum;
    float maximum;
    AudioUnitParameterUnit unit;
    float value;
};

// A unit of class `Unit` made as the platform makes it, or null with the failure recorded.
template <class Unit>
std::shared_ptr<Unit> makeUnit(const AudioComponentDescription& description) {
    auto made = AUAudioUnit::make<Unit>(description, 0);
    EXPECT_TRUE(made.has_value());
    return made ? std::dynamic_pointer_cast<Unit>(*made) : nullptr;
}

// The tree lists exactly `rows`, at addresses 0, 1, ... in order, with the standard flags; the
// unit processes in place, has no input bus, and its kernel reads each row's value once a cycle
// has taken the values up.
inline void expectGeneratorTree(VLAudioUnitBase& unit, const std::vector<TreeRow>& rows) {
    ASSERT_NE(unit.parameterTree(), nullptr);
    const auto parameters = unit.parameterTree()->allParameters();
    ASSERT_EQ(parameters.size(), rows.size());
    EXPECT_TRUE(unit.canProcessInPlace());
    EXPECT_TRUE(unit.inputBusses() == nullptr || unit.inputBusses()->count() == 0);
    testkit::KernelBuffers buffers(2, 8);
    testkit::renderCycle(*unit.dsp(), nullptr, buffers.output(), 8);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TreeRow& row = rows[i];
        SCOPED_TRACE(row.identifier);
        const auto& p = parameters[i];
        EXPECT_EQ(p->address(), i);
        EXPECT_EQ(p->identifier(), row.identifier);
        EXPECT_EQ(p->displayName(), row.name);
        EXPECT_EQ(p->minValue(), row.minimum);
        EXPECT_EQ(p->maxValue(), row.maximum);
        EXPECT_EQ(p->unit(), row.unit);
        EXPECT_EQ(p->flags(), kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                                  kAudioUnitParameterFlag_CanRamp);
        EXPECT_EQ(unit.parameterWithAddress(i), row.value);
    }
}

} // namespace gentest
