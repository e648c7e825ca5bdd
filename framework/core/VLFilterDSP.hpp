#pragma once

#include "framework/core/VLNodeDSP.hpp"
#include "framework/core/VLSoundpipeDSPBase.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// The kernel frame of the filter family: a member is its parameter table and its DSP
// module. The table struct (see VLNodeParameter) also names the module's calls
// (`static constexpr VLFilterModule<Module> module`) and, row by row, the module field
// each parameter's value is loaded into (`static constexpr float Module::* fields[]`).
// Three optional hooks are the only member code:
//   static float moduleValue(AUParameterAddress, float)   the value a field receives
//   static void prepare(Module&)                           fields that are no parameter,
//                                                          set once after each init
//   static void computePair(Module& a, Module& b, const float* inA, const float* inB,
//                           float* outA, float* outB, std::uint32_t frames)
//                                                          a stereo run of frames at fields
//                                                          loaded once, giving the samples
//                                                          `compute` gives frame by frame
//
// Every row clamps to its range in the kernel and ramps. Values that are not finite are ignored.
// Each channel runs its own module instance, created and initialised by `init`, destroyed
// by `deinit` or the destructor; `init` writes the row defaults into every module. While
// rendering, the ramps step at buffer frames that are multiples of 8 and every frame loads
// the ramps' values into the module's fields before one sample is computed (a module
// recomputes its coefficients only when a field changed). A stopped kernel steps its ramps
// and copies its input to its output. `reset` clears the modules' inner state.

// The four calls of a DSP module of type `Module`.
template <class Module>
struct VLFilterModule {
    using Type = Module;
    int (*create)(Module**);
    int (*init)(sp_data*, Module*);
    int (*compute)(sp_data*, Module*, const SPFLOAT*, SPFLOAT*);
    int (*destroy)(Module**);
};

// One module instance per channel. Control thread, except `operator[]` (any thread).
template <class Module>
class VLFilterModules {
public:
    VLFilterModules() = default;
    VLFilterModules(const VLFilterModules&) = delete;
    VLFilterModules& operator=(const VLFilterModules&) = delete;
    ~VLFilterModules() { destroy(); }

    // Destroys the modules held, then creates and initialises `channels` new ones (at least
    // one) on `sp`; none without a record.
    void create(const VLFilterModule<Module>& calls, sp_data* sp, int channels) {
        destroy();
        if (sp == nullptr) return;
        destroy_ = calls.destroy;
        const std::size_t count = channels > 1 ? static_cast<std::size_t>(channels) : 1u;
        modules_.reserve(count);
        for (std::size_t c = 0; c < count; ++c) {
            Module* module = nullptr;
            if (calls.create(&module) != SP_OK || module == nullptr) break;
            calls.init(sp, module);
            modules_.push_back(module);
        }
    }

    // Destroys every module held.
    void destroy() noexcept {
        for (Module*& module : modules_) destroy_(&module);
        modules_.clear();
    }

    std::size_t size() const noexcept { return modules_.size(); }
    Module* operator[](std::size_t channel) const noexcept { return modules_[channel]; }

private:
    std::vector<Module*> modules_;
    int (*destroy_)(Module**) = nullptr;
};

template <class Parameters>
class VLFilterDSP : public VLNodeDSP<Parameters, VLLinearParameterRamp, VLSoundpipeDSPBase> {
    using Frame = VLNodeDSP<Parameters, VLLinearParameterRamp, VLSoundpipeDSPBase>;
    using Stretch = typename Frame::Stretch;
    using Frame::kParameterCount;
    static_assert(std::size(Parameters::fields) == std::size(Parameters::table), "one module field per row");
    static_assert([] {
        for (const VLNodeParameter& row : Parameters::table)
            if (!row.clamps || !row.ramps) return false;
        return true;
    }(), "every filter row clamps and ramps");

public:
    using Module = typename decltype(Parameters::module)::Type;

    // The data record, then one module per channel at the row defaults. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        Frame::init(channelCount, sampleRate);
        modules_.create(Parameters::module, this->sp, channelCount);
        prepareModules();
    }

    // Clears every module's inner state (the ramps keep their values). Control thread, not rendering.
    void reset() noexcept override {
        for (std::size_t c = 0; c < modules_.size(); ++c) Parameters::module.init(this->sp, modules_[c]);
        prepareModules();
    }

    // Destroys the modules; the data record stays. Control thread, not rendering.
    void deinit() noexcept override { modules_.destroy(); }

    // A row's value clamped to its range, or the ramp duration; non-finite values are ignored. Any thread.
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override {
        if (!std::isfinite(value)) return;
        Frame::setParameter(address, value, immediate);
    }

    // Rung out once quiet for a period of the lowest cutoff (a ringing filter is never quiet
    // that long; a stopped one copies its input); a cycle left out steps the ramps. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override {
        if (!this->started() || modules_.size() == 0) return 0;
        return static_cast<std::uint32_t>(this->sampleRate / 10.0) + 1;
    }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override {
        this->skipRamps(sampleTime, frames);
    }
    bool skipMovesNothing() const noexcept override { return this->resting(); }

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        const Stretch s = this->stretch(frameCount, bufferOffset);
        if (!s) return;
        if (!this->started() || modules_.size() == 0) {
            this->stepRampsThrough(s);
            return Frame::passThrough(s);
        }
        const std::uint32_t channels = s.channels < modules_.size() ? s.channels : static_cast<std::uint32_t>(modules_.size());
        sp_data* const sp = this->sp;
        this->glide(s, [&](std::uint32_t from, std::uint32_t to) {
            float fields[kParameterCount];
            for (std::size_t i = 0; i < kParameterCount; ++i) fields[i] = moduleValue(i, this->value(i));
            if constexpr (kHasPair) {
                if (channels == 2) {
                    Module& left = *modules_[0];
                    Module& right = *modules_[1];
                    for (std::size_t i = 0; i < kParameterCount; ++i) {
                        left.*Parameters::fields[i] = fields[i];
                        right.*Parameters::fields[i] = fields[i];
                    }
                    Parameters::computePair(left, right, s.in->channel(0) + from, s.in->channel(1) + from,
                                            s.out->channel(0) + from, s.out->channel(1) + from, to - from);
                    return;
                }
            }
            // Frame by frame, channel by channel: the channels' independent chains overlap.
            for (std::uint32_t f = from; f < to; ++f) {
                for (std::uint32_t c = 0; c < channels; ++c) {
                    Module* const module = modules_[c];
                    for (std::size_t i = 0; i < kParameterCount; ++i) module->*Parameters::fields[i] = fields[i];
                    Parameters::module.compute(sp, module, s.in->channel(c) + f, s.out->channel(c) + f);
                }
            }
        });
        if (channels < s.channels) Frame::passThrough(s, channels);
    }

private:
    static constexpr bool kHasPair = requires(Module& m, const float* in, float* out) {
        Parameters::computePair(m, m, in, in, out, out, std::uint32_t{});
    };

    // The row defaults and the member's own settings in every module.
    void prepareModules() noexcept {
        for (std::size_t c = 0; c < modules_.size(); ++c) {
            Module& module = *modules_[c];
            for (std::size_t i = 0; i < kParameterCount; ++i)
                module.*Parameters::fields[i] = Parameters::table[i].defaultValue;
            if constexpr (requires { Parameters::prepare(module); }) Parameters::prepare(module);
        }
    }

    static float moduleValue(std::size_t address, float value) noexcept {
        if constexpr (requires { Parameters::moduleValue(AUParameterAddress{}, 0.0f); })
            return Parameters::moduleValue(address, value);
        else
            return value;
    }

    VLFilterModules<Module> modules_;
};
