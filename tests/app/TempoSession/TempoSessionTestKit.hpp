#pragma once

#include "app/TempoSession/SequencerAU.hpp"

#include "platform/foundation/HostClock.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace tempotest {

// Drives an engine's render callback by hand, as the output unit's thread would, with
// 16-bit buffers of two channels. The engine must not be started (one render thread).
class CycleDriver {
public:
    static constexpr std::uint32_t kFrames = 256;

    explicit CycleDriver(const SequencerAU& engine) {
        std::uint32_t size = sizeof callback_;
        AudioUnitGetProperty(engine.ioUnit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                             &callback_, &size);
        for (auto& channel : samples_) channel.assign(kFrames, 0x5555);
        list_.mNumberBuffers = 2;
        for (std::uint32_t c = 0; c < 2; ++c) {
            list_.mBuffers[c].mNumberChannels = 1;
            list_.mBuffers[c].mData = samples_[c].data();
            list_.mBuffers[c].mDataByteSize = kFrames * 2;
        }
    }

    bool usable() const { return callback_.inputProc != nullptr; }

    // One cycle at `hostTime` (default: now); the callback's status.
    OSStatus cycle(std::uint64_t hostTime = 0) noexcept {
        stamp_.mHostTime = hostTime ? hostTime : mach_absolute_time();
        stamp_.mSampleTime += kFrames;
        stamp_.mFlags = kAudioTimeStampSampleHostTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        return callback_.inputProc(callback_.inputProcRefCon, &flags, &stamp_, 0, kFrames, &list_);
    }

    bool silent() const {
        for (const auto& channel : samples_)
            for (const std::int16_t s : channel)
                if (s != 0) return false;
        return true;
    }

private:
    AURenderCallbackStruct callback_;
    std::array<std::vector<std::int16_t>, 2> samples_;
    AudioBufferList list_;
    AudioTimeStamp stamp_;
};

} // namespace tempotest
