#pragma once

#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamerDSPKernel.hpp"
#include "framework/core/VLBufferedKernelUnit.hpp"

#include <cstdint>
#include <functional>
#include <string>

// The disk streamer's unit (an older-kind unit holding its kernel): five parameters, of which
// only volume (address 4) reaches the kernel through the tree, ramped once render resources
// are allocated; points, rate and loop are set through the unit's own setters.
class VLDiskStreamerAudioUnit final : public VLBufferedKernelUnit<VLDiskStreamerDSPKernel> {
public:
    using Callback = std::function<void()>;

    // Points in frames. Any thread.
    void setStartPoint(float value) noexcept { kernel_.startPoint.store(value); }
    void setEndPoint(float value) noexcept { kernel_.endPoint.store(value); }
    void setLoopStartPoint(float value) noexcept { kernel_.loopStartPoint.store(value); }
    void setLoopEndPoint(float value) noexcept { kernel_.loopEndPoint.store(value); }
    float startPoint() const noexcept { return kernel_.startPoint.load(); }
    float endPoint() const noexcept { return kernel_.endPoint.load(); }
    float loopStartPoint() const noexcept { return kernel_.loopStartPoint.load(); }
    float loopEndPoint() const noexcept { return kernel_.loopEndPoint.load(); }
    // Each also puts the temporary point in force. Any thread.
    void setTempStartPoint(float value) noexcept { kernel_.setTemporaryStart(value); }
    void setTempEndPoint(float value) noexcept { kernel_.setTemporaryEnd(value); }
    void setLoop(bool loop) noexcept { kernel_.loop.store(loop); }
    bool loop() const noexcept { return kernel_.loop.load(); }
    // Any thread; a non-finite rate is ignored.
    void setRate(double rate) noexcept;
    double getRate() const noexcept { return kernel_.rate.load(); }
    // Limited to 0...10 and set at once, without a ramp. Control thread.
    void setVolume(float volume) noexcept;
    float volume() const noexcept { return kernel_.volume.load(); }
    // Control thread.
    void setCompletionHandler(Callback callback) { kernel_.completionHandler.set(std::move(callback)); }
    void setLoadCompletionHandler(Callback callback) { kernel_.loadCompletionHandler.set(std::move(callback)); }
    void setLoopCallback(Callback callback) { kernel_.loopCallback.set(std::move(callback)); }

    // Opens the WAV file at `path` (see the kernel). Control thread.
    bool loadFile(const std::string& path) { return kernel_.loadFile(path); }
    bool openFile(const std::string& path) { return kernel_.openFile(path); }
    void announceLoad() { kernel_.announceLoad(); }
    std::uint32_t size() const noexcept { return kernel_.ftbl_size.load(); }
    // The normalised position. Any thread.
    double position() const noexcept { return kernel_.normalizedPosition(); }
    // Any thread.
    void rewind() noexcept { kernel_.rewind(); }
    void seekTo(double frame) noexcept { kernel_.seekTo(frame); }
    std::uint64_t underrunCount() const noexcept { return kernel_.underrunCount(); }
    bool isFrameResident(std::uint64_t frame) const noexcept { return kernel_.isFrameResident(frame); }

    // Any thread.
    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.started.load(); }
    void setShouldBypassEffect(bool bypass) override;

protected:
    void createParameters() override;
    // Both rampers' change counters start again.
    void didAllocate() override;

private:
    friend class AUAudioUnit;
    using VLBufferedKernelUnit::VLBufferedKernelUnit;
};
