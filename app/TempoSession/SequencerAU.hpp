#pragma once

#include "app/Audio/TempoSessionEngine.hpp"

#include "platform/audiounit/RemoteIOUnit.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/link/LinkSession.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The standalone program's tempo-session output engine: a tempo session shared with other
// programs on the network, and a remote I/O output unit whose render callback, in step with
// the device, produces silence and delivers the clock. Each cycle commits the tempo, quantum
// and start and stop requests of the application and hands the owner the cycle's frame count
// and the session beat at which the cycle's audio is heard.
//
// Threads: the application (control) thread calls the getters and setters; the output unit's
// render thread runs the render callback and the owner's render block, and takes the class's
// one lock only by trying it; the session's callbacks arrive on the session layer's thread.
// `setIsPlaying` and `isLinkEnabled` are lock-free, for callers on the render thread. Every
// value shared between threads is an atomic.
class SequencerAU : public TempoSessionEngine, public std::enable_shared_from_this<SequencerAU> {
public:
    // The marker of "no value" in the requests: the smallest positive normal double.
    static constexpr double kInvalidMarker = 2.2250738585072014e-308;

    // The requests of the application and the values the render thread copies from them.
    struct ClockRequests {
        std::atomic<std::uint64_t> outputLatency{0}; // host-clock ticks
        std::atomic<double> resetToBeatTime{kInvalidMarker};
        std::atomic<bool> requestStart{false};
        std::atomic<bool> requestStop{false};
        std::atomic<double> proposeBpm{kInvalidMarker};
        std::atomic<double> quantum{4.0};
    };
    // The render thread's own copy.
    struct LocalClockValues {
        std::uint64_t outputLatency = 0;
        double resetToBeatTime = kInvalidMarker;
        bool requestStart = false;
        bool requestStop = false;
        double proposeBpm = kInvalidMarker;
        double quantum = 4.0;
    };
    struct SessionClockData {
        std::unique_ptr<platform::LinkSession> session;
        std::atomic<double> sampleRate{44100.0};
        double secondsToHostTime = 1e9;
        ClockRequests sharedEngineData;
        LocalClockValues localEngineData;
        std::uint64_t timeAtLastClick = 0;
        bool isPlaying = false;
    };

    // A set-up engine, not started, at `tempo` beats per minute, with the owner's render block;
    // the completion (when given) receives the output unit. Control thread.
    static std::shared_ptr<SequencerAU> create(double tempo, RenderBlock renderCallback,
                                               const std::function<void(AudioUnit)>& completionHandler = {});
    // Makes engines for the engine owner's tempo-session set-up.
    static std::function<std::shared_ptr<TempoSessionEngine>(double, RenderBlock)> maker();

    // Disposes of the output unit (joining its callback), removes the route-change
    // registration, then ends the session. Control thread.
    ~SequencerAU() override;
    SequencerAU(const SequencerAU&) = delete;
    SequencerAU& operator=(const SequencerAU&) = delete;

    // Activates the shared audio session and starts the output unit / stops the unit and
    // deactivates the session. Failures are logged. Control thread.
    void start() override;
    void stop() override;
    // Makes and initialises the output unit / uninitialises and disposes of it. Control thread.
    void setupAudioEngine();
    void deallocAudioEngine();
    // Takes the output latency anew. The posting thread (not the render thread).
    void handleRouteChange(const Notification& notification);

    // The session's play state; a request to start or stop, taken by the next cycle. The
    // request is lock-free: any thread, the render thread included.
    bool isPlaying() const;
    void setIsPlaying(bool playing) override;
    void toggleAudioUnitPlayPause();
    // The session tempo; a proposed tempo, committed by the next cycle that takes the lock.
    double bpm() const;
    void setBpm(double bpm) override;
    // The session beat now, for `quantum`. Control thread.
    double beatTime() const;
    // The phase length of beat queries (4 at start); a new one reaches the next cycle that
    // takes the lock. `quantum` any thread.
    double quantum() const noexcept;
    void setQuantum(double quantum);
    // Whether the session takes part in the network session. Any thread; lock-free.
    bool isLinkEnabled() const override;
    double sampleRate() const noexcept { return linkData_.sampleRate.load(std::memory_order_relaxed); }
    platform::LinkSession* linkRef() const noexcept override { return linkData_.session.get(); }
    // The output unit, or null while there is none. Control thread.
    AudioUnit ioUnit() const noexcept { return ioUnit_; }
    // The output latency the cycles use, in host-clock ticks. Any thread.
    std::uint64_t outputLatency() const noexcept { return linkData_.sharedEngineData.outputLatency.load(); }

    // The owner's callbacks; each setter stores a copy, and once it returns the replaced
    // block no longer runs. Control thread.
    void setLinkStartStopStateChangedBlock(StateBlock block) override;
    void setLinkTempoChangedBlock(TempoBlock block) override;
    void setLinkIsEnabledCallbackBlock(StateBlock block) override;
    void setRenderCallbackBlock(RenderBlock block);

    // The render callback of the output unit (public for the benchmark). Render thread.
    static OSStatus renderCallback(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                   const AudioTimeStamp* inTimeStamp, std::uint32_t inBusNumber,
                                   std::uint32_t inNumberFrames, AudioBufferList* ioData);

private:
    struct RenderCallbackData {
        SessionClockData* linkData = nullptr;
        std::atomic<const RenderBlock*>* renderCallbackBlock = nullptr;
    };
    // One lock for every instance: the setters wait for it, the render callback only tries it.
    class UnfairLock {
    public:
        void lock() noexcept;
        bool try_lock() noexcept;
        void unlock() noexcept;

    private:
        std::atomic<bool> held_{false};
    };
    static UnfairLock lock_;

    SequencerAU() = default;
    void initLinkData(double tempo);
    std::uint64_t latencyTicks() const;
    static void streamFormatChanged(void* context, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element);
    static void sessionTempoChanged(double bpm, void* context);
    static void sessionStartStopChanged(bool playing, void* context);
    static void sessionEnabledChanged(bool enabled, void* context);

    AudioUnit ioUnit_ = nullptr;
    SessionClockData linkData_;
    RenderCallbackData renderCallbackData_;
    mutable std::mutex blocksMutex_; // held while a block runs, so a setter outwaits it
    StateBlock linkStartStopStateChangedBlock_;
    TempoBlock linkTempoChangedBlock_;
    StateBlock linkIsEnabledCallbackBlock_;
    std::atomic<const RenderBlock*> renderCallbackBlock_{nullptr};
    std::vector<std::unique_ptr<RenderBlock>> renderBlocks_; // current and replaced; freed with the engine
    NotificationCenter::ObserverToken routeChangeToken_ = 0;
    bool routeChangeRegistered_ = false;
};
