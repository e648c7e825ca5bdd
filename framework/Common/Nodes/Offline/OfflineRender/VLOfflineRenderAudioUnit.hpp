#pragma once

#include "framework/core/BufferedInputBus.hpp"
#include "framework/core/VLAudioUnit.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AVAudioNode;
namespace platform {
class UpstreamRender;
}

// The unit of the offline render node: in the engine's cycles it passes its input through
// (or outputs silence while internal rendering is off or an offline render runs); on a
// caller's thread it renders the graph that feeds it, in steps, into a file or a buffer.
//
// The upstream is rendered through the engine's upstream render of the unit's own node,
// made once the engine has rendered the unit after its allocation. While an offline render
// runs, and while internal rendering is off, the engine's cycles render none of the
// upstream nodes, so the graph advances only under the offline render. The upstream render
// is dropped at every allocation and replaced after every connection change. Steps never
// exceed 1024 frames nor the unit's maximum frames to render. Files are written to a
// temporary file in the same folder and renamed over the location only on success.
//
// Threads: `internalRender` on the render thread (it pulls, copies and clears, nothing
// else); renders on a caller's thread other than the render thread; the rest on the
// control thread. Shared flags are atomics.
class VLOfflineRenderAudioUnit final : public VLAudioUnit {
public:
    static constexpr AVAudioFrameCount kStepFrames = 1024;
    static constexpr const char* kErrorDomain = "VLOfflineRenderAudioUnit";

    // One step's audio and frame count; returns success or the step's error.
    using StepBlock = std::function<std::expected<void, Error>(const AudioBufferList& buffers, AVAudioFrameCount frames)>;

    bool internalRenderEnabled() const noexcept { return internalRenderEnabled_.load(); }
    void setInternalRenderEnabled(bool enabled);

    // The platform node that hosts the unit (set by the node). Control thread.
    void setHostNode(std::weak_ptr<AVAudioNode> node);

    // The upstream render, waiting up to four times (maximum frames / sample rate each) for
    // the engine to render the unit once; fails with "Node needs to be connected and engine
    // needs to be running".
    std::expected<std::shared_ptr<platform::UpstreamRender>, Error> pullInput();

    // Renders `frames` frames of the upstream through `step`, in steps.
    std::expected<void, Error> render(AVAudioFrameCount frames, const std::shared_ptr<platform::UpstreamRender>& pull,
                                      const StepBlock& step);
    // Renders `duration` seconds into a file at `url`, with `settings` or those the
    // location's extension asks for (see `settingsForLocation`).
    std::expected<void, Error> renderToFile(const std::filesystem::path& url, double duration,
                                            const std::optional<AVAudioSettings>& settings);
    // Renders `duration` seconds into a new buffer of the default format.
    std::expected<std::shared_ptr<AVAudioPCMBuffer>, Error> renderToBuffer(double duration);

    // AAC for an "mp4" or "m4a" extension (in any case), else the settings' format with
    // interleaved samples.
    AVAudioSettings settingsForLocation(const std::filesystem::path& url) const;
    // 16-bit integer, 44100 Hz, interleaved, the default format's channel count.
    AVAudioFormat defaultFileFormat() const;
    // Fails for 0 seconds or less ("Can't render <= 0 seconds").
    static std::expected<void, Error> checkDuration(double seconds);

    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;

protected:
    void createParameters() override;
    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

private:
    friend class AUAudioUnit;
    using VLAudioUnit::VLAudioUnit;

    // The cached upstream render, replaced when stale; none before the first real-time render.
    std::shared_ptr<platform::UpstreamRender> currentUpstream();
    void holdWhileDisabled(const std::shared_ptr<platform::UpstreamRender>& upstream);
    AVAudioFrameCount framesFor(double duration) const;
    // The AAC case of `renderToFile`: gathered whole, then encoded into `partial` in an M4A container.
    std::expected<void, Error> renderToAacFile(const std::filesystem::path& url, const std::filesystem::path& partial,
                                               double duration, const AVAudioSettings& settings,
                                               const std::shared_ptr<platform::UpstreamRender>& pull);
    // Renames `partial` over `url` when `result` holds success, else removes it; the outcome.
    static std::expected<void, Error> moveIntoPlace(const std::filesystem::path& partial,
                                                    const std::filesystem::path& url,
                                                    const std::expected<void, Error>& result);

    BufferedInputBus inputBus_;
    std::shared_ptr<AVAudioPCMBuffer> silentBuffer_;
    std::atomic<bool> renderedSinceAllocation_{false};
    std::atomic<bool> offlineRenderActive_{false};
    std::atomic<bool> internalRenderEnabled_{true};
    std::weak_ptr<AVAudioNode> hostNode_;

    std::mutex upstreamMutex_; // the cache: control and caller threads, never the render thread
    std::shared_ptr<platform::UpstreamRender> upstream_;
    bool upstreamHeldWhileDisabled_ = false;
    std::mutex offlineMutex_; // one offline render at a time
};
