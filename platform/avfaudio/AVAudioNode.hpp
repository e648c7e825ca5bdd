#pragma once

// A node of the audio engine's graph: something with input and output buses
// that renders audio once per cycle.
//
// How a subclass renders
//   Override `render(cycle, output)`. The engine calls it on the render thread,
//   once per cycle, for every node the engine's output reaches (unreachable
//   nodes do not run). `output` holds one non-interleaved float buffer per
//   channel of the node's output format on bus 0, each sized to
//   `cycle.frameCount` frames; the node fills them and must not change their
//   data pointers. `cycle.sampleTime` is the engine's sample time of the
//   cycle's first frame, `cycle.hostTime` the host clock in nanoseconds.
//
// How a subclass pulls its inputs
//   Every node upstream has rendered before this one in the same cycle, and a
//   node that feeds several destinations renders once: they share its output.
//   `cycle.input(bus)` gives that output read-only (nullptr when nothing is
//   connected to the bus). `cycle.pullInput(bus, list)` fills a list the caller
//   provides: it copies into the list's buffers, or, when the list's buffers
//   have no data pointers, points them at the upstream samples (read only); a
//   bus without a connection gives silence. One-channel input feeds every channel asked for.
//   Both calls are allocation-free and may be called any number of times.
//
// Render resources
//   The engine builds a render plan whenever it starts (device or manual
//   rendering) and whenever the graph changes while it runs. Before a plan is
//   published, on the control thread, each node of the plan whose setup
//   (formats or maximum frames) is new or changed gets `deallocateRenderResources()`
//   (when it held resources) and then `allocateRenderResources(setup)` with the
//   formats of its connections and the engine's maximum frames per cycle.
//   When the engine stops, after its render thread has ended, and when a node
//   is detached, after the render thread has left every plan that held it, the
//   node gets `deallocateRenderResources()`. A node whose allocation fails does
//   not join the plan: the engine's start reports the failure; on a graph
//   change the node renders silence.
//
// Sources served on demand
//   A node that can render any number of frames when asked (`rendersOnDemand()`:
//   the player node, and a mixer whose inputs all are such sources) and whose one
//   consumer reads its input at its own pace (`pullsOnDemand()`: a mixer, or a unit
//   that pulls its input itself, such as a time-pitch) is not rendered in the plan's
//   order: the consumer asks it for as many frames as it needs through
//   `cycle.pullOnDemand(bus, frames, list)`, and it renders them through
//   `renderOnDemand`. A rate converter or a time stretch thus takes rate x N frames
//   for N.
//
// Silence
//   The plan knows, each cycle, which nodes' outputs are silent (all zeros). A node whose
//   inputs are all silent, whose tail has rung out and that cannot make sound on its own right
//   now is not rendered: its output is cleared once (and stays cleared while it is left out),
//   marked silent, and the node's `skip(cycle)` moves its clocks over the cycle's frames
//   instead. A node says how it behaves through three calls:
//   - `tailFrames(sampleRate)`: how long its tail needs to be heard quiet before it has rung
//     out: once its inputs are silent, the plan renders it until its output has stayed below
//     `kQuietLevel` for that many frames. 0 for a stateless gain or mix stage (silent inputs
//     give silence at once); a filter's decay; a delay's or reverb's longest line, over which
//     the lines refill from the quiet output. The default, `kUnboundedTail`, has the node
//     rendered every cycle.
//   - `soundsWithoutInput()`: whether it may make sound now without any input (a voice that
//     plays); a voice bank with no voice sounding cannot.
//   - `skip(cycle)`: moves every clock that runs without input (a modulation phase, an
//     envelope) over the cycle's frames, as rendering them from silent inputs would.
//   A mixer sums only its inputs that are not silent.
//   A hosted unit that tells every change of its answers (AUAudioUnit::changeCount) is asked
//   only while it is not left out or has told a change since: once left out, it stays out
//   without being asked while its inputs stay silent, and is skipped every cycle all the same.
//
// Resting groups
//   A node marked with `restAsGroup()` and the nodes that feed only it (a voice bank's voices
//   and its mixer) form one group of the plan. Once every node of the group has a silent
//   output and `rests()` (rendering it again from silence would give silence and change none of
//   its state, and it stays so until told otherwise), the plan visits the group as one step:
//   the group's output stays cleared and none of its nodes is rendered or skipped, until the
//   group's wake (platform::NodeWake) is raised. Everything that may change a node of a group
//   raises its wake: a tap installed or removed, a hold for a caller's render, and, in a hosted
//   unit, every parameter set, start, stop, scheduled event or render observer. A node that
//   rests has no tap; a node that says it rests has no clock that moves over silence.
//
// Last render time
//   Each cycle stores the sample time and host time of its first frame on every node
//   of the plan; `lastRenderTime()` reads them while the engine runs.
//
// Taps
//   `installTap(onBus:...)` watches what the node renders on bus 0 without changing
//   it: every cycle is queued on the render thread and delivered, in buffers of the
//   asked size, on a tap thread (see platform::NodeTap). One tap per bus.
//
// Threads: graph properties (buses, formats, engine) are read and changed on the
// control thread; `render` runs on the render thread and must not allocate,
// free, lock, log, throw or wait.

#include "platform/avfaudio/AVAudioNodeTap.hpp"
#include "platform/avfaudio/AVAudioTime.hpp"
#include "platform/avfaudio/AVAudioTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/NodeWake.hpp"

#include <atomic>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AVAudioEngine;
#include "platform/avfaudio/AVAudioFormat.hpp"

namespace platform {

// The times of an engine's last render cycle: written once per cycle by the render thread, read
// by every node of the engine's plan for its last render time. A sequence lock: an odd stamp is
// a write in progress. `planSerial` names the plan that rendered the cycle.
struct RenderTimeRecord {
    struct Times {
        AVAudioFramePosition sampleTime = 0;
        std::uint64_t hostTime = 0;
        double sampleRate = 0;
        std::uint64_t planSerial = 0;
    };
    // Render thread (or any one writer at a time).
    void write(const Times& times) noexcept {
        const std::uint32_t s = stamp.load(std::memory_order_relaxed);
        stamp.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        sampleTime.store(times.sampleTime, std::memory_order_relaxed);
        hostTime.store(times.hostTime, std::memory_order_relaxed);
        sampleRate.store(times.sampleRate, std::memory_order_relaxed);
        planSerial.store(times.planSerial, std::memory_order_relaxed);
        stamp.store(s + 2, std::memory_order_release);
    }
    // Any thread; waits out a write in progress.
    Times read() const noexcept;

    std::atomic<std::uint32_t> stamp{0};
    std::atomic<AVAudioFramePosition> sampleTime{0};
    std::atomic<std::uint64_t> hostTime{0};
    std::atomic<double> sampleRate{0.0};
    std::atomic<std::uint64_t> planSerial{0};
};

} // namespace platform

class AVAudioNode : public std::enable_shared_from_this<AVAudioNode> {
public:
    struct DemandSource;

    // What a node sees of one render cycle.
    class RenderCycle {
    public:
        AVAudioFrameCount frameCount = 0;
        AVAudioFramePosition sampleTime = 0;
        std::uint64_t hostTime = 0;
        double sampleRate = 0;

        // Number of input buses the plan gives this node. Render thread.
        std::uint32_t inputCount() const noexcept { return inputCount_; }

        // The audio rendered this cycle by the node feeding input `bus`, nullptr
        // when nothing is connected there. Render thread.
        const AudioBufferList* input(AVAudioNodeBus bus) const noexcept {
            return bus < inputCount_ ? inputs_[bus] : nullptr;
        }

        // Fills `destination` with `frameCount` frames of input `bus` (see the
        // header comment). Returns false when nothing is connected. Render thread.
        bool pullInput(AVAudioNodeBus bus, AudioBufferList& destination) const noexcept;

        // Whether input `bus` comes from a source served on demand. Render thread.
        bool hasDemandSource(AVAudioNodeBus bus) const noexcept {
            return demand_ != nullptr && bus < inputCount_ && demand_[bus] != nullptr;
        }

        // Renders `frames` frames of the on-demand source of input `bus` into
        // `destination` (see the header comment); a list without data pointers is
        // pointed at the source's own buffers, which hold up to the plan's maximum.
        // False, with nothing rendered, when the bus has no such source. Render thread.
        bool pullOnDemand(AVAudioNodeBus bus, AVAudioFrameCount frames, AudioBufferList& destination) const noexcept;

        // Whether input `bus` is silent this cycle (all zeros): unconnected, or fed by a node
        // the plan left out as silent. False when not known. Render thread.
        bool isInputSilent(AVAudioNodeBus bus) const noexcept {
            if (bus >= inputCount_ || inputs_[bus] == nullptr) return true;
            return inputSilent_ != nullptr && inputSilent_[bus] != nullptr && *inputSilent_[bus];
        }

        // Set by the engine for each node before `render`.
        const AudioBufferList* const* inputs_ = nullptr;
        const bool* const* inputSilent_ = nullptr; // per input bus, null: not known
        const DemandSource* const* demand_ = nullptr; // per input bus, null: rendered in order
        std::uint32_t inputCount_ = 0;
        const float* silence_ = nullptr; // at least `frameCount` zeros, read only
    };

    // A node the plan renders only when its consumer asks (see the header comment).
    struct DemandSource {
        AVAudioNode* node = nullptr;
        const AudioBufferList* const* inputs = nullptr;
        const DemandSource* const* demand = nullptr;
        std::uint32_t inputCount = 0;
        AudioBufferList* scratch = nullptr; // the node's plan buffers
        AVAudioFrameCount scratchFrames = 0;
    };

    // Formats and sizes a node renders with; given to `allocateRenderResources`.
    struct RenderSetup {
        double sampleRate = 0;
        AVAudioChannelCount outputChannelCount = 0;
        std::vector<AVAudioChannelCount> inputChannelCounts; // per input bus, 0 = unconnected
        AVAudioFrameCount maximumFramesToRender = 0;
        std::optional<AVAudioFormat> outputFormat;
        std::vector<std::optional<AVAudioFormat>> inputFormats; // per input bus, absent = unconnected

        bool sameShape(const RenderSetup& other) const noexcept {
            return sampleRate == other.sampleRate && outputChannelCount == other.outputChannelCount &&
                   inputChannelCounts == other.inputChannelCounts &&
                   maximumFramesToRender == other.maximumFramesToRender;
        }
    };

    AVAudioNode();
    virtual ~AVAudioNode();
    AVAudioNode(const AVAudioNode&) = delete;
    AVAudioNode& operator=(const AVAudioNode&) = delete;

    // The engine this node is attached to, or null. Control thread.
    std::shared_ptr<AVAudioEngine> engine() const { return engine_.lock(); }

    // Number of input buses; a plain node has one. Control thread.
    virtual AVAudioNodeBus numberOfInputs() const { return 1; }

    // Number of output buses; a plain node has one. Control thread.
    virtual AVAudioNodeBus numberOfOutputs() const { return 1; }

    // The format of the connection into input `bus`, or of its engine's default
    // format when nothing is connected; absent when the node is in no engine. Control thread.
    std::optional<AVAudioFormat> inputFormatForBus(AVAudioNodeBus bus) const;

    // The format of the first connection out of output `bus`, else the node's own
    // output format; absent when neither is known. Control thread.
    std::optional<AVAudioFormat> outputFormatForBus(AVAudioNodeBus bus) const;

    // A short text naming the node's class. Any thread.
    virtual std::string description() const { return "AVAudioNode"; }

    // Renders one cycle into `output`. The plain node passes input bus 0
    // through, or renders silence when nothing is connected. Render thread.
    virtual void render(const RenderCycle& cycle, AudioBufferList& output) noexcept;

    // Frames the node may still sound after its inputs fall silent (see "Silence" in the header
    // comment); `kUnboundedTail` renders it every cycle. Render thread.
    static constexpr AVAudioFrameCount kUnboundedTail = ~AVAudioFrameCount{0};
    static constexpr float kQuietLevel = 1e-7f; // -140 dBFS
    virtual AVAudioFrameCount tailFrames(double sampleRate) const noexcept {
        (void)sampleRate;
        return kUnboundedTail;
    }
    // Whether the node may make sound now without input. Render thread.
    virtual bool soundsWithoutInput() const noexcept { return true; }
    // Both answers in one call, as the plan asks them each cycle its inputs are silent:
    // `kUnboundedTail` when the node may sound without input, else `tailFrames`. Render thread.
    virtual AVAudioFrameCount silentInputTail(double sampleRate) const noexcept {
        return soundsWithoutInput() ? kUnboundedTail : tailFrames(sampleRate);
    }
    // Moves the node's clocks over a cycle the plan left out. Render thread.
    virtual void skip(const RenderCycle& cycle) noexcept { (void)cycle; }
    // Whether rendering a cycle from silent inputs gives silence and changes none of the node's
    // state, until its wake is raised (see "Resting groups"). Render thread.
    virtual bool rests() const noexcept { return false; }

    // Makes the node and the nodes that feed only it one resting group of the plans built from
    // now on (nothing when no wake can be had). Control thread.
    void restAsGroup();
    // The wake of the group this node roots, null when it roots none. Any thread.
    platform::NodeWake* groupWake() const noexcept { return groupWake_; }
    // Takes the wake of the group the node joins in a new plan (null: none), which everything
    // that may change the node raises. Control thread, when the plan is built.
    virtual void joinWake(platform::NodeWake* wake) noexcept { wake_.store(wake, std::memory_order_release); }
    // Raises the wake of the node's group, when it is in one. Any thread.
    void raiseWake() const noexcept { platform::raiseWake(wake_); }

    // Whether the node can render any number of frames when asked. Control thread.
    virtual bool rendersOnDemand() const noexcept { return false; }
    // Whether the node reads its input buses at its own pace through `pullOnDemand`. Control thread.
    virtual bool pullsOnDemand() const noexcept { return false; }
    // Renders `frames` frames into `output` for a consumer that asked for them; `cycle`
    // is the consumer's cycle with this node's own inputs. Render thread.
    virtual void renderOnDemand(const RenderCycle& cycle, AVAudioFrameCount frames, AudioBufferList& output) noexcept {
        (void)cycle;
        output.clear(frames);
    }

    // The sample and host time of the first frame of the last cycle this node took part
    // in; absent when it is in no running engine or has not rendered since it started. Any thread.
    std::optional<AVAudioTime> lastRenderTime() const noexcept;

    // While the node is in its engine's plan its last render time is the engine's record of the
    // last cycle, from the first cycle of plan `serial` on: the plan writes one record per cycle
    // instead of a time on every node. Control thread, when the plan is published.
    void followRenderTimes(const platform::RenderTimeRecord* record, std::uint64_t serial) noexcept {
        joinedSerial_.store(serial, std::memory_order_relaxed);
        timeRecord_.store(record, std::memory_order_release);
    }
    // Leaves the engine's record, keeping the last cycle the node took part in. Control thread.
    void stopFollowingRenderTimes() noexcept;
    // Whether the node follows an engine's record. Control thread.
    bool followsRenderTimes() const noexcept { return timeRecord_.load(std::memory_order_relaxed) != nullptr; }
    // Forgets the last render time (the engine stopped). Control thread.
    void clearLastRenderTime() noexcept {
        timeRecord_.store(nullptr, std::memory_order_release);
        ownTimes_.write({});
    }

    // Prepares the node to render with `setup`; false refuses it. Control thread.
    virtual bool allocateRenderResources(const RenderSetup& setup);

    // Releases what `allocateRenderResources` prepared. Control thread.
    virtual void deallocateRenderResources();

    // Clears the node's rendering state (tails, phases). Control thread, engine stopped or not.
    virtual void reset() {}

    // True between a successful allocation and the next deallocation. Control thread.
    bool renderResourcesAllocated() const noexcept { return allocated_; }

    // Taps output `bus` (0): `block` receives `bufferSize` frames at a time in `format`
    // (absent: the bus's output format; its sample rate must be the bus's). A node in no
    // engine, a bus other than 0, a second tap, an empty block, a buffer size of 0 or a
    // format the tap cannot deliver is a logged error that installs nothing; a buffer
    // size above `kMaximumTapBufferFrames` is clamped and logged. The engine's input node
    // renders while tapped, whether the output reaches it or not; its tap is installed and
    // removed on the control thread. `pace` says whether the block needs every cycle or only
    // the newest frames (see `AVAudioNodeTapPace`). Control thread.
    void installTap(AVAudioNodeBus bus, AVAudioFrameCount bufferSize, std::optional<AVAudioFormat> format,
                    AVAudioNodeTapBlock block, AVAudioNodeTapPace pace = AVAudioNodeTapPace::everyCycle);

    // Removes the tap on `bus`; returns once no render cycle feeds it and a block in
    // progress has finished (from inside the block it returns at once and the block is
    // the last). Nothing happens without a tap. Any thread but the render thread.
    void removeTap(AVAudioNodeBus bus);

    // Whether a tap is installed on `bus`. Any thread: a tap's own block may remove it.
    bool hasTap(AVAudioNodeBus bus) const noexcept {
        return bus == 0 && tap_.load(std::memory_order_acquire) != nullptr;
    }

    // Cycles the tap on `bus` dropped because its queue was full (0 without a tap). Control thread.
    std::uint64_t droppedTapCycleCount(AVAudioNodeBus bus) const noexcept {
        return bus == 0 && tapOwner_ ? tapOwner_->droppedCycleCount() : 0;
    }

    // Hands the cycle's output to the tap, when there is one. Called by the engine after
    // `render`. Render thread.
    void feedTap(const RenderCycle& cycle, const AudioBufferList& output) noexcept {
        if (!tap_.load(std::memory_order_relaxed)) return;
        tapUsers_.fetch_add(1, std::memory_order_seq_cst);
        if (platform::NodeTap* tap = tap_.load(std::memory_order_seq_cst))
            tap->push(output, cycle.frameCount, cycle.sampleTime, cycle.hostTime);
        tapUsers_.fetch_sub(1, std::memory_order_seq_cst);
    }

    static constexpr AVAudioFrameCount kMaximumTapBufferFrames = 1u << 22;

    // Holds taken while a caller renders this node on its own thread (see
    // AVAudioEngine::upstreamRender): while held, the engine's own cycles output silence
    // for the node instead of rendering it. Any thread; the render thread only reads.
    void holdForCallerRender() noexcept {
        callerHolds_.fetch_add(1, std::memory_order_seq_cst);
        raiseWake();
    }
    void releaseCallerRender() noexcept {
        callerHolds_.fetch_sub(1, std::memory_order_seq_cst);
        raiseWake();
    }
    bool isHeldForCallerRender() const noexcept { return callerHolds_.load(std::memory_order_seq_cst) > 0; }

protected:
    // The format the node produces when its output is not connected (a source's
    // own format); absent lets the engine choose. Control thread.
    virtual std::optional<AVAudioFormat> naturalOutputFormat() const { return std::nullopt; }

private:
    friend class AVAudioEngine;
    // What the plan reads of the node every cycle sits beside its vtable pointer, in one cache line.
    std::atomic<platform::NodeTap*> tap_{nullptr};
    std::atomic<int> callerHolds_{0};
    std::atomic<int> tapUsers_{0};
    std::atomic<const platform::RenderTimeRecord*> timeRecord_{nullptr};
    std::atomic<std::uint64_t> joinedSerial_{0};
    std::atomic<platform::NodeWake*> wake_{nullptr}; // the group the node is in
    platform::NodeWake* groupWake_ = nullptr;        // the group the node roots
    std::weak_ptr<AVAudioEngine> engine_;
    AVAudioEngine* engineIdentity_ = nullptr;
    bool allocated_ = false;
    RenderSetup allocatedSetup_;
    std::shared_ptr<platform::NodeTap> tapOwner_;
    platform::RenderTimeRecord ownTimes_; // the last cycle taken part in, once the node left the plan
};
