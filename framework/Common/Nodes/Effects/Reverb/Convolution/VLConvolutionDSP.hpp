#pragma once

#include "framework/core/VLRenderSwap.hpp"
#include "framework/core/VLSharedTable.hpp"
#include "framework/core/VLSoundpipeDSPBase.hpp"
#include "platform/soundpipe/sp_conv.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// The convolution kernel: convolves its input with an impulse response held in one table,
// channel 0 through one partitioned-convolution module and channel 1 through a second that
// reads the same table; each output is 0.05 times the module's, one partition late.
// Channels past the second, and every channel while stopped or without an engine, pass
// through unchanged. It has no parameters: every address is ignored and reads 0.
//
// The engine (the two modules over the table) is built on the control thread whenever a
// table exists: by `initConvolutionEngine`, by a new table once an engine was asked for,
// and by every `init` (each allocation of render resources). A new engine is published by
// one pointer exchange that the render thread takes up at its next `process`; the old one
// is freed on the control thread once the render side has left it. A partition length the
// module refuses leaves the engine unbuilt and the input passing through.
class VLConvolutionDSP final : public VLSoundpipeDSPBase {
public:
    static constexpr double kOutputGain = 0.05;
    static constexpr std::int32_t kDefaultPartitionLength = 2048;

    VLConvolutionDSP() = default;

    // Takes `samples` (from malloc; the kernel frees it) as the response of `count` frames;
    // with an engine built before, builds a new one on it. Control thread.
    void setUpTable(float* samples, std::uint32_t count) noexcept override;
    // The partition length of the next engine built. Control thread.
    void setPartitionLength(std::int32_t length) noexcept override;
    // Builds the engine on the table, when there is one. Control thread.
    void initConvolutionEngine() noexcept override;

    // The data record, and the engine again when a table exists. Control thread.
    void init(int channelCount, double sampleRate) noexcept override;
    // Releases the engine; the table stays. Control thread.
    void deinit() noexcept override;
    // A fresh engine on the table (silent history), when one was built. Control thread.
    void reset() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // Frames of the table set up last (4096 before one is). Any thread.
    std::uint32_t tableSize() const noexcept { return tableSize_.load(std::memory_order_relaxed); }
    std::int32_t partitionLength() const noexcept { return partitionLength_; }
    // Whether an engine is published. Any thread.
    bool hasEngine() const noexcept { return engine_.published(); }

private:
    // The two modules over one table.
    struct Engine {
        std::shared_ptr<VLSharedTable> table;
        sp_conv* first = nullptr;
        sp_conv* second = nullptr;
        ~Engine() {
            sp_conv_destroy(&first);
            sp_conv_destroy(&second);
        }
    };

    void rebuild() noexcept;

    std::shared_ptr<VLSharedTable> table_;
    std::atomic<std::uint32_t> tableSize_{4096};
    std::int32_t partitionLength_ = kDefaultPartitionLength;
    bool engineRequested_ = false;
    VLRenderSwap<Engine> engine_;
};

// A new convolution kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createConvolutionDSP(int channelCount, double sampleRate);
