#pragma once

#include "platform/avfaudio/AVAudioConnectionPoint.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"
#include "platform/avfaudio/AVAudioTypes.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/avfaudio/AVAudioFormat.hpp"
class AVAudioPCMBuffer;
class AVAudioMixerNode;

namespace platform {
class AudioDevice;
class RenderPlan;
class UpstreamRender;
struct UpstreamGuard;
} // namespace platform

// Posted on the default notification centre, with the engine as object, when the
// engine's output device went away and the engine stopped by itself.
inline constexpr const char* AVAudioEngineConfigurationChangeNotification =
    "AVAudioEngineConfigurationChangeNotification";

enum class AVAudioEngineManualRenderingMode { offline = 0, realtime = 1 };

enum class AVAudioEngineManualRenderingStatus {
    error = -1,
    success = 0,
    insufficientDataFromInputNode = 1,
    cannotDoInCurrentContext = 2,
};

// Renders `frameCount` frames into `outputData` in real-time manual rendering
// mode; `outError` (may be null) receives a status code on error. Render thread.
using AVAudioEngineManualRenderingBlock = std::function<AVAudioEngineManualRenderingStatus(
    AVAudioFrameCount frameCount, AudioBufferList* outputData, std::int32_t* outError)>;

// A step the engine runs at the start of every render cycle, before any node renders, with
// the cycle's frame count. It runs on the render thread: it must not allocate, lock or wait.
using AVAudioEngineRenderStep = void (*)(void* context, AVAudioFrameCount frames) noexcept;

// Where a started engine sends its output outside manual rendering mode.
enum class AVAudioEngineDevice {
    automatic, // VELORA_AUDIO_DEVICE when set ("null", "jack", "alsa", "pulse"), else the default device, else null
    null,      // no sound card: a thread paced in real time pulls the graph
    jack,      // the JACK server through RtAudio
    alsa,      // ALSA through RtAudio
    pulse,     // PulseAudio through RtAudio
};

// An audio engine: a graph of attached nodes and their connections, rendered
// from the output node either by an output device or by a manual-rendering caller.
//
// Graph changes are made on the control thread. While the engine runs, each
// change builds a new immutable render plan and publishes it to the render
// thread through an atomic pointer; retired plans and detached nodes are freed
// on the control thread once the render thread has left them. Several engines
// may live in one process; destroying a running engine stops and joins its
// render thread first.
class AVAudioEngine : public std::enable_shared_from_this<AVAudioEngine> {
public:
    static constexpr AVAudioFrameCount kDefaultMaximumFramesToRender = 4096;

    AVAudioEngine();
    ~AVAudioEngine();
    AVAudioEngine(const AVAudioEngine&) = delete;
    AVAudioEngine& operator=(const AVAudioEngine&) = delete;

    // --- Graph (control thread) ---

    // Adds a node to the graph. A node attached to another engine raises.
    void attach(const std::shared_ptr<AVAudioNode>& node);
    // Removes a node and every connection it has. A node of no or another engine is ignored.
    void detach(const std::shared_ptr<AVAudioNode>& node);
    // Nodes attached, in attach order (the engine's own input and output nodes excluded).
    std::vector<std::shared_ptr<AVAudioNode>> attachedNodes() const;

    // Connects bus 0 to bus 0.
    void connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                 std::optional<AVAudioFormat> format);
    // Connects a source bus to a destination bus; the earlier connections of the
    // source bus and of the destination bus are broken. A mixer destination grows
    // to hold the bus. Raises when a node is not attached to this engine.
    void connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                 AVAudioNodeBus fromBus, AVAudioNodeBus toBus, std::optional<AVAudioFormat> format);
    // Replaces the connections of the source bus by the given points, in order
    // (fan-out); each destination bus loses its earlier connection. Points without
    // a node are skipped.
    void connect(const std::shared_ptr<AVAudioNode>& source, const std::vector<AVAudioConnectionPoint>& points,
                 AVAudioNodeBus fromBus, std::optional<AVAudioFormat> format);

    void disconnectNodeInput(const std::shared_ptr<AVAudioNode>& node);
    void disconnectNodeInput(const std::shared_ptr<AVAudioNode>& node, AVAudioNodeBus bus);
    void disconnectNodeOutput(const std::shared_ptr<AVAudioNode>& node);
    void disconnectNodeOutput(const std::shared_ptr<AVAudioNode>& node, AVAudioNodeBus bus);

    // The source feeding an input bus, or nothing.
    std::optional<AVAudioConnectionPoint> inputConnectionPoint(const std::shared_ptr<AVAudioNode>& node,
                                                               AVAudioNodeBus bus) const;
    // The destinations of an output bus, in the order they were connected.
    std::vector<AVAudioConnectionPoint> outputConnectionPoints(const std::shared_ptr<AVAudioNode>& node,
                                                               AVAudioNodeBus bus) const;

    const std::shared_ptr<AVAudioOutputNode>& outputNode();
    // Created on first read.
    const std::shared_ptr<AVAudioInputNode>& inputNode();
    // A mixer connected to the output node, created on first read.
    std::shared_ptr<AVAudioMixerNode> mainMixerNode();

    // --- Running (control thread) ---

    // Allocates what starting needs; does not start.
    void prepare();
    // Starts rendering: opens the output device, or in manual rendering mode
    // makes the engine ready for render calls. Errors: the device cannot be
    // opened, or a node refuses its render resources.
    std::expected<void, Error> start();
    // Stops rendering and joins the render thread; render resources are released.
    void stop();
    // Same as stop, keeping the device open is not supported: stops.
    void pause() { stop(); }
    // Resets every attached node's rendering state and the sample time.
    void reset();
    // Any thread.
    bool isRunning() const noexcept { return running_.load(std::memory_order_acquire); }

    // Output device used outside manual rendering; read at the next start.
    void setDevice(AVAudioEngineDevice device) { device_ = device; }
    AVAudioEngineDevice device() const { return device_; }
    // Preferred sample rate (Hz) and buffer duration (seconds) for the device; 0 uses
    // the shared audio session's preferences (44100 Hz and 256 frames without them).
    void setPreferredDeviceFormat(double sampleRate, double bufferDurationSeconds);
    // The name the engine's stream has on an audio server (the JACK client name);
    // read at the next start. Control thread.
    void setDeviceClientName(std::string name) { clientName_ = std::move(name); }
    // Name of the device opened by the last start ("null" for the null device). Control thread.
    std::string openedDeviceName() const;
    // Why the last start fell back to the null device when a real one was looked for; empty
    // when it did not.
    const std::string& deviceFallbackReason() const noexcept { return deviceFallbackReason_; }
    // Sample rate and buffer frames of the device opened by the last start.
    double deviceSampleRate() const noexcept { return deviceSampleRate_; }
    AVAudioFrameCount deviceBufferFrames() const noexcept { return deviceBufferFrames_; }

    // --- Manual rendering (control thread unless noted) ---

    std::expected<void, Error> enableManualRenderingMode(AVAudioEngineManualRenderingMode mode,
                                                         std::optional<AVAudioFormat> pcmFormat,
                                                         AVAudioFrameCount maximumFrameCount);
    void disableManualRenderingMode();
    bool isInManualRenderingMode() const noexcept { return manual_; }
    AVAudioEngineManualRenderingMode manualRenderingMode() const noexcept { return manualMode_; }
    std::optional<AVAudioFormat> manualRenderingFormat() const;
    AVAudioFrameCount manualRenderingMaximumFrameCount() const noexcept { return manualMaxFrames_; }
    // Sample time of the next frame to render. Any thread.
    AVAudioFramePosition manualRenderingSampleTime() const noexcept {
        return sampleTime_.load(std::memory_order_acquire);
    }

    // Renders `numberOfFrames` into `buffer` (offline mode) and sets its frame
    // length. Errors: not in offline manual rendering mode, not started, more
    // frames than the maximum or the buffer holds. Calling thread (it becomes
    // the render thread for the call).
    std::expected<AVAudioEngineManualRenderingStatus, Error> renderOffline(AVAudioFrameCount numberOfFrames,
                                                                           AVAudioPCMBuffer& buffer);
    // The block a host calls from its render thread in real-time manual mode; it must
    // not be called after the engine is destroyed.
    AVAudioEngineManualRenderingBlock manualRenderingBlock();

    // The output format of the engine: the manual rendering format, else the
    // device's. Control thread.
    std::optional<AVAudioFormat> outputFormat() const;

    // Installs the pre-render step (null removes it). Once this returns, no cycle calls the
    // step that was installed before. Control thread.
    void setPreRenderStep(AVAudioEngineRenderStep step, void* context);

    // A render, on the caller's thread, of what feeds input bus 0 of `node` (see
    // platform::UpstreamRender): the nodes upstream of it as this engine's plan has them.
    // It goes stale at the next connection change, start or stop. Errors: the engine does
    // not run, or `node` is not attached to it. Control thread.
    std::expected<std::shared_ptr<platform::UpstreamRender>, Error> upstreamRender(
        const std::shared_ptr<AVAudioNode>& node);

    // Count of cycles whose rendering found another render in progress. Any thread.
    std::uint64_t refusedCycleCount() const noexcept { return refusedCycles_.load(std::memory_order_relaxed); }

    // Renders one device cycle into `output` (non-interleaved buffers), in chunks
    // no larger than the plan's maximum; `input` (may be null) is what the device
    // recorded, heard through the input node. Used by output devices. Render thread.
    void renderDeviceCycle(const AudioBufferList& output, const AudioBufferList* input,
                           AVAudioFrameCount frames) noexcept;

private:
    friend class AVAudioNode;
    friend class platform::UpstreamRender;
    struct Connection {
        AVAudioNode* source;
        AVAudioNodeBus sourceBus;
        AVAudioNode* destination;
        AVAudioNodeBus destinationBus;
        std::optional<AVAudioFormat> format;
    };

    std::optional<AVAudioFormat> formatIntoBus(const AVAudioNode* node, AVAudioNodeBus bus) const;
    std::optional<AVAudioFormat> formatOutOfBus(const AVAudioNode* node, AVAudioNodeBus bus) const;
    std::shared_ptr<AVAudioNode> owned(const AVAudioNode* node) const;
    bool belongsHere(const std::shared_ptr<AVAudioNode>& node) const;
    void requireAttached(const std::shared_ptr<AVAudioNode>& node, const char* call) const;
    void removeConnectionsIf(const std::function<bool(const Connection&)>& predicate);
    void addConnection(Connection connection);
    void graphChanged();

    std::optional<AVAudioFormat> defaultFormat() const;
    AVAudioFrameCount maximumFramesToRender() const;
    // The plan of what reaches the output node, or, with a `root`, of what feeds the root's
    // input bus 0 (allocating nothing: nodes the engine has not allocated render silence).
    std::expected<std::unique_ptr<platform::RenderPlan>, Error> buildPlan(bool refuseFailures,
                                                                          const AVAudioNode* root = nullptr);
    // Returns once no cycle that started before the call is still rendering. Any thread but the render thread.
    void waitForCycleBoundary() const noexcept;
    void publish(std::unique_ptr<platform::RenderPlan> plan);
    void reclaimRetiredPlans(bool renderThreadStopped);
    // Unpublishes the current plan and waits until the render thread has left every
    // retired one, so nodes they schedule can be reallocated. Control thread.
    void haltRendering();
    void deallocateAll();
    std::expected<void, Error> openDevice();
    AVAudioEngineManualRenderingStatus renderCycle(const AudioBufferList& output, AVAudioFrameCount frames,
                                                   const AudioBufferList* deviceInput = nullptr) noexcept;

    std::vector<std::shared_ptr<AVAudioNode>> attached_;
    std::vector<Connection> connections_;
    std::shared_ptr<AVAudioOutputNode> outputNode_;
    std::shared_ptr<AVAudioInputNode> inputNode_;
    std::shared_ptr<AVAudioMixerNode> mainMixer_;

    std::atomic<bool> running_{false};
    bool manual_ = false;
    AVAudioEngineManualRenderingMode manualMode_ = AVAudioEngineManualRenderingMode::offline;
    std::optional<AVAudioFormat> manualFormat_;
    AVAudioFrameCount manualMaxFrames_ = 0;

    AVAudioEngineDevice device_ = AVAudioEngineDevice::automatic;
    std::string clientName_;
    double preferredSampleRate_ = 0;
    double preferredBufferDuration_ = 0;
    std::unique_ptr<platform::AudioDevice> openDevice_;
    double deviceSampleRate_ = 44100.0;
    AVAudioFrameCount deviceBufferFrames_ = 0;
    std::string deviceFallbackReason_;

    std::atomic<platform::RenderPlan*> currentPlan_{nullptr};
    std::atomic<platform::RenderPlan*> planInUse_{nullptr};
    std::vector<platform::RenderPlan*> retiredPlans_;
    platform::RenderTimeRecord renderTimes_;             // written by every cycle of the published plan
    std::uint64_t planSerial_ = 0;                       // the last published plan's number
    std::vector<std::weak_ptr<AVAudioNode>> timedNodes_; // the nodes that read `renderTimes_`
    AVAudioEngineRenderStep preRenderStep_ = nullptr;
    void* preRenderContext_ = nullptr;
    std::vector<std::shared_ptr<AVAudioNode>> detachedAwaitingRelease_;
    std::atomic_flag rendering_ = ATOMIC_FLAG_INIT;
    std::atomic<AVAudioFramePosition> sampleTime_{0};
    std::atomic<AVAudioFrameCount> deviceChunkFrames_{kDefaultMaximumFramesToRender};
    std::atomic<std::uint64_t> refusedCycles_{0};
    std::atomic<std::uint64_t> cyclesRendered_{0};
    std::shared_ptr<platform::UpstreamGuard> upstreamGuard_; // shared with the engine's upstream renders
};
