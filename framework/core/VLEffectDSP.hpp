#pragma once

#include "framework/core/VLLinearParameterRamp.hpp"
#include "framework/core/VLNodeDSP.hpp"
#include "framework/core/VLSoundpipeDSPBase.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

// A row of an effect table whose value the kernel limits to the row's range.
constexpr VLNodeParameter clampedRow(VLNodeParameter row) noexcept {
    row.clamps = true;
    return row;
}

// The kernel frame of the effect family on the node kit: the kit's table-driven ramps, with
// values that are not finite ignored on arrival (a NaN or infinity from the tree never reaches
// a ramp or a module), and the stereo rule of the kernels that drive one stereo module.
//
// The stereo rule: channels 0 and 1 are the module's left and right; a single channel feeds
// both module inputs and takes the left output; channels past the second are copied through.
template <class Parameters, class Base = VLSoundpipeDSPBase, class Ramp = VLLinearParameterRamp>
class VLEffectDSP : public VLNodeDSP<Parameters, Ramp, Base> {
    using Frame = VLNodeDSP<Parameters, Ramp, Base>;

public:
    // The kit's rule for finite values; anything else is ignored. Any thread.
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override {
        if (!std::isfinite(value)) return;
        Frame::setParameter(address, value, immediate);
    }

protected:
    using typename Frame::Stretch;

    // Renders the stretch through a stereo module under the stereo rule: at the start of each
    // run of steady ramp values `load()` writes them into the module, then
    // `frame(inLeft, inRight, outLeft, outRight)` renders each frame. Render thread.
    template <class Load, class StereoFrame>
    void renderPair(const Stretch& s, Load&& load, StereoFrame&& frame) noexcept {
        if (s.channels == 0) return;
        const float* inLeft = s.in->channel(0);
        float* outLeft = s.out->channel(0);
        const bool stereo = s.channels >= 2;
        const float* inRight = stereo ? s.in->channel(1) : inLeft;
        float* outRight = stereo ? s.out->channel(1) : nullptr;
        this->glide(s, [&](std::uint32_t from, std::uint32_t to) {
            load();
            for (std::uint32_t f = from; f < to; ++f) {
                float left = 0.0f;
                float right = 0.0f;
                frame(inLeft[f], inRight[f], left, right);
                outLeft[f] = left;
                if (outRight != nullptr) outRight[f] = right;
            }
        });
        Frame::passThrough(s, 2);
    }

    // Renders the stretch in chunks that end at frames that are multiples of 8: a chunk that
    // starts on such a frame first runs `step(t)` with the frame's sample time (`now` plus its
    // distance into the stretch), for kernels that hand their ramps to an engine there; then
    // `chunk(from, to)` renders frames [from, to). Render thread.
    template <class Step, class Chunk>
    void renderChunks(const Stretch& s, Step&& step, Chunk&& chunk) noexcept {
        const std::int64_t first = this->now - static_cast<std::int64_t>(s.begin);
        for (std::uint32_t f = s.begin; f < s.end;) {
            const std::uint32_t chunkEnd = std::min(s.end, (f | 7u) + 1u);
            if ((f & 7u) == 0) step(first + f);
            chunk(f, chunkEnd);
            f = chunkEnd;
        }
    }

    // A stopped kernel: its ramps keep moving, its input passes through. Render thread.
    void bypassStretch(const Stretch& s) noexcept {
        this->stepRampsThrough(s);
        Frame::passThrough(s);
    }
};
