#pragma once

#include "framework/core/VLNodeDSP.hpp"
#include "framework/core/VLSoundpipeDSPBase.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The generator form of the kit's kernel frame: a kernel without input over the DSP
// module layer, one linear ramp per row of the family's table, that computes one sample
// per frame and writes it to every output channel.
//
// A generator's `process` is `generate(frameCount, bufferOffset, ready, sample)`: `sample()`
// returns the next sample, reading `value(address)` for the ramps' current values (they
// step every 8 frames, at `now` plus the frame's distance into the stretch). While stopped,
// or while not `ready` (a module or table missing), the kernel writes zeros and its ramps
// keep stepping.
//
// A generator has no input and no tail: stopped it is silent, and a cycle the engine leaves
// out only steps its ramps, as rendering it stopped would; stopped with its ramps at rest it
// rests.
template <class Parameters>
class VLGeneratorDSP : public VLNodeDSP<Parameters, VLLinearParameterRamp, VLSoundpipeDSPBase> {
    using Frame = VLNodeDSP<Parameters, VLLinearParameterRamp, VLSoundpipeDSPBase>;

public:
    // Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return this->started(); }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override {
        this->skipRamps(sampleTime, frames);
    }
    // Stopped, with every ramp at rest: a cycle writes zeros and steps nothing.
    bool rests() const noexcept override { return !this->started() && this->resting(); }
    bool skipMovesNothing() const noexcept override { return this->resting(); }

protected:
    // Render thread.
    template <class Sample>
    void generate(std::uint32_t frameCount, std::uint32_t bufferOffset, bool ready, Sample&& sample) noexcept {
        AudioBufferList* const out = this->outBufferListPtr;
        if (frameCount == 0 || out == nullptr) return;
        const typename Frame::Stretch s{nullptr, out, out->mNumberBuffers, bufferOffset, bufferOffset + frameCount};
        if (!ready || !this->started()) {
            for (std::uint32_t c = 0; c < s.channels; ++c)
                std::memset(out->channel(c) + s.begin, 0, frameCount * sizeof(float));
            return this->stepRampsThrough(s);
        }
        // Samples gather in a local block (which no module field can alias) and are copied
        // to every channel.
        float* channels[AudioBufferList::kMaxBuffers];
        for (std::uint32_t c = 0; c < s.channels; ++c) channels[c] = out->channel(c);
        this->glide(s, [&](std::uint32_t from, std::uint32_t to) {
            constexpr std::uint32_t kBlock = 64;
            float block[kBlock];
            while (from < to) {
                const std::uint32_t n = std::min(kBlock, to - from);
                for (std::uint32_t i = 0; i < n; ++i) block[i] = sample();
                for (std::uint32_t c = 0; c < s.channels; ++c) {
                    float* const dst = channels[c] + from;
                    for (std::uint32_t i = 0; i < n; ++i) dst[i] = block[i];
                }
                from += n;
            }
        });
    }
};

// One wave table of a table-reading generator kernel: the table its module reads, and the
// table being filled for the next `init`. Setting up a new table never frees the one a
// module reads; `bind` swaps them at the next `init`, on the control thread.
class VLWaveformSlot {
public:
    VLWaveformSlot() = default;
    VLWaveformSlot(const VLWaveformSlot&) = delete;
    VLWaveformSlot& operator=(const VLWaveformSlot&) = delete;
    ~VLWaveformSlot() {
        sp_ftbl_destroy(&bound_);
        sp_ftbl_destroy(&pending_);
    }

    // A new zeroed table of `size` samples to fill (none for size 0). Control thread.
    void setup(sp_data* sp, std::uint32_t size) noexcept {
        sp_ftbl_destroy(&pending_);
        if (size > 0) sp_ftbl_create(sp, &pending_, size);
        hasPending_ = true;
    }

    // Sample `index` of the table being filled; ignored past its end or without one. Control thread.
    void set(std::uint32_t index, float value) noexcept {
        if (pending_ != nullptr && index < pending_->size) pending_->tbl[index] = value;
    }

    // The table a module reads from now on (null: none or empty); a table set up since the
    // last bind replaces the old one, which is freed. Control thread, not rendering.
    sp_ftbl* bind() noexcept {
        if (hasPending_) {
            sp_ftbl_destroy(&bound_);
            bound_ = pending_;
            pending_ = nullptr;
            hasPending_ = false;
        }
        return bound_;
    }

    // The table bound last. Any thread.
    sp_ftbl* bound() const noexcept { return bound_; }

private:
    sp_ftbl* bound_ = nullptr;
    sp_ftbl* pending_ = nullptr;
    bool hasPending_ = false;
};

// The generator frame of kernels that read one wave table: the table arrives through
// `setupWaveform` and `setWaveformValue` (control thread, before render resources exist) and
// `bindTable` hands the module the table set up last, at each `init`. Writes past the table
// or before `setupWaveform` are ignored.
template <class Parameters>
class VLTableGeneratorDSP : public VLGeneratorDSP<Parameters> {
public:
    // Control thread.
    void setupWaveform(std::uint32_t size) noexcept override {
        table_.setup(this->sp, size);
        tableLength_ = size;
    }
    void setWaveformValue(std::uint32_t index, float value) noexcept override { table_.set(index, value); }

    // Samples of the table set up last (4096 before one is). Any thread.
    std::uint32_t tableLength() const noexcept { return tableLength_; }

protected:
    // The table the module reads from now on; null without one. Control thread, not rendering.
    sp_ftbl* bindTable() noexcept { return table_.bind(); }

private:
    VLWaveformSlot table_;
    std::uint32_t tableLength_ = 4096;
};
