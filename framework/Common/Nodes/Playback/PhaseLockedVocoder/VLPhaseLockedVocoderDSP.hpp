#pragma once

#include "framework/core/VLGeneratorDSP.hpp"
#include "framework/core/VLRenderSwap.hpp"
#include "framework/core/VLSharedTable.hpp"
#include "platform/soundpipe/sp_mincer.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// The phase-locked vocoder's parameters, each clamped to its bounds, taken up without a
// glide until a ramp duration is set: position 0 to 1000 s (0), amplitude 0 to 1 (0), pitch
// ratio 0 to 1000 (1). Address 3 is the ramp duration in seconds.
struct VLPhaseLockedVocoderParameters {
    enum Address : AUParameterAddress { position = 0, amplitude = 1, pitchRatio = 2, rampDuration = 3 };
    static constexpr auto flags = VLNodeParameter::kStandardFlags;
    static constexpr VLNodeParameter table[] = {
        {"position", "Position", position, 0.0f, 1000.0f, AudioUnitParameterUnit::Generic, 0.0f, flags, true, true, 0},
        {"amplitude", "Amplitude", amplitude, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.0f, flags, true, true, 0},
        {"pitchRatio", "Pitch Ratio", pitchRatio, 0.0f, 1000.0f, AudioUnitParameterUnit::Generic, 1.0f, flags, true,
         true, 0},
    };
};

// The phase-locked vocoder's kernel: the vocoder module (window 2048) reading the table the
// unit handed over at the position, times the amplitude, transposed by the pitch ratio; one
// sample per frame on every channel.
//
// `setUpTable` keeps the buffer (from malloc) as the next table; each `start` builds a module
// on it aside and publishes table and module by one pointer exchange, taken up at the next
// cycle, the old pair freed on the control thread. Before the first `start`, and after
// `deinit` until the next one, the kernel is silent.
class VLPhaseLockedVocoderDSP final : public VLGeneratorDSP<VLPhaseLockedVocoderParameters> {
public:
    static constexpr int kWindowSize = 2048;

    // Stopped until the first `start`. Control thread.
    VLPhaseLockedVocoderDSP() noexcept { isStarted.store(false, std::memory_order_relaxed); }

    // Control thread.
    void setUpTable(float* samples, std::uint32_t count) noexcept override;
    // Starts, on a new module over the table set up last (silence without one). Control thread.
    void start() noexcept override;
    // The data record; the playing module stays until `deinit`. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Frees module and tables: silence until the next table and `start`. Control thread.
    void deinit() noexcept override;
    // A fresh module on the playing table, when one plays. Control thread, not rendering.
    void reset() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // Frames of the table set up last (4096 before one is). Any thread.
    std::uint32_t tableSize() const noexcept { return tableSize_.load(std::memory_order_relaxed); }
    // Whether a module plays. Any thread.
    bool hasModule() const noexcept { return player_.published(); }

private:
    struct Player {
        std::shared_ptr<VLSharedTable> table;
        sp_mincer* module = nullptr;
        ~Player() { sp_mincer_destroy(&module); }
    };

    // Publishes a new module over `table`.
    void play(const std::shared_ptr<VLSharedTable>& table) noexcept;

    std::shared_ptr<VLSharedTable> table_;
    std::shared_ptr<VLSharedTable> playing_;
    std::atomic<std::uint32_t> tableSize_{4096};
    VLRenderSwap<Player> player_;
};

// A new vocoder kernel, initialised and silent; the caller owns it. Control thread.
VLDSPBase* createPhaseLockedVocoderDSP(int channelCount, double sampleRate);
