#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_dcblock.hpp"

// The DC block's kernel: every channel through its own `sp_dcblock`, run with the module's
// own settings. It has no parameters: every address is ignored when set and reads 0.
// A stopped kernel copies its input to its output and leaves the modules' state as it was;
// `reset` clears that state.
class VLDCBlockDSP final : public VLSoundpipeDSPBase {
public:
    // The data record and one module per channel. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Destroys the modules; the data record stays. Control thread, not rendering.
    void deinit() noexcept override;
    // Control thread, not rendering.
    void reset() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Rung out once quiet for a tenth of a second (its one pole decays long before); no
    // clock. Stopped it copies its input. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override {
        return isStarted.load(std::memory_order_relaxed) ? static_cast<std::uint32_t>(sampleRate / 10.0) + 1 : 0;
    }
    bool soundsWithoutInput() const noexcept override { return false; }
    // A cycle left out moves nothing: the modules keep their state.
    bool skipMovesNothing() const noexcept override { return true; }

private:
    VLFilterModules<sp_dcblock> modules_;
};

// A new DC-block kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createDCBlockDSP(int channelCount, double sampleRate);
