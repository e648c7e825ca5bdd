#pragma once

#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTableDSPKernel.hpp"
#include "framework/core/VLBufferedKernelUnit.hpp"

#include <cstdint>
#include <functional>

// The wave-table player's unit (an older-kind unit holding its kernel): six parameters, of
// which rate (address 4) and volume (address 5) reach the kernel through the tree, ramped
// once render resources are allocated; the points are set through the unit's own setters.
class VLWaveTableAudioUnit final : public VLBufferedKernelUnit<VLWaveTableDSPKernel> {
public:
    using Callback = std::function<void()>;

    // Points in frames. Any thread.
    void setStartPoint(float value) noexcept { kernel_.startPoint.store(value); }
    void setEndPoint(float value) noexcept { kernel_.endPoint.store(value); }
    void setLoopStartPoint(float value) noexcept { kernel_.loopStartPoint.store(value); }
    void setLoopEndPoint(float value) noexcept { kernel_.loopEndPoint.store(value); }
    // Each also puts the temporary point in force. Any thread.
    void setTempStartPoint(float value) noexcept { kernel_.setTemporaryStart(value); }
    void setTempEndPoint(float value) noexcept { kernel_.setTemporaryEnd(value); }
    void setLoop(bool loop) noexcept { kernel_.loop.store(loop); }
    // Set at once, without a ramp. Control thread, while not rendering.
    void setRate(double rate) noexcept;
    void setVolume(float volume) noexcept;
    // Control thread.
    void setCompletionHandler(Callback callback) { kernel_.completionHandler.set(std::move(callback)); }
    void setLoadCompletionHandler(Callback callback) { kernel_.loadCompletionHandler.set(std::move(callback)); }
    void setLoopCallback(Callback callback) { kernel_.loopCallback.set(std::move(callback)); }

    // Table capacity and loading (see the kernel). Control thread.
    bool setupAudioFileTable(std::uint32_t size) { return kernel_.setupAudioFileTable(size); }
    bool loadAudioData(const float* const* channelData, std::uint32_t channelCount, std::uint32_t frames,
                       float sampleRate) {
        return kernel_.loadAudioData(channelData, channelCount, frames, sampleRate);
    }
    // Frames each table holds. Any thread.
    std::uint32_t size() const noexcept { return kernel_.ftbl_size.load(); }
    // The normalised position. Any thread.
    double position() const noexcept { return kernel_.normalizedPosition(); }

    // Any thread.
    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.started.load(); }
    void setShouldBypassEffect(bool bypass) override;
    // Frees the tables and readers unless render resources are allocated (the kernel frees
    // them with itself then). Control thread.
    void destroy();

protected:
    void createParameters() override;
    // Both rampers' change counters start again.
    void didAllocate() override;

private:
    friend class AUAudioUnit;
    using VLBufferedKernelUnit::VLBufferedKernelUnit;
};
