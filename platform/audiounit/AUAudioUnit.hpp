#pragma once

#include "platform/audiounit/AUAudioUnitBusArray.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "platform/audiounit/AUParameterValues.hpp"
#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/audiounit/AURenderPullInputBlock.hpp"
#include "platform/audiounit/AudioComponentDescription.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"
#include "platform/audiounit/RenderEventSchedule.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"
#include "platform/avfaudio/NodeWake.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Makes a new unit of a registered class.
using AUAudioUnitFactory = std::function<std::expected<std::shared_ptr<class AUAudioUnit>, Error>(
    const AudioComponentDescription&, AudioComponentInstantiationOptions)>;

// Told before and after each render call (flags hold PreRender or PostRender). Render thread.
using AURenderObserver =
    std::function<void(AudioUnitRenderActionFlags, const AudioTimeStamp&, AUAudioFrameCount, std::int64_t)>;

// Told before and after each render call with the unit's output list (a render notify,
// in the low-level C shape). Render thread.
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, std::uint32_t inBusNumber,
                                      std::uint32_t inNumberFrames, AudioBufferList* ioData);

// Schedules a parameter or ramp event: (event time, ramp frames, address, value). Any thread.
using AUScheduleParameterBlock =
    std::function<void(AUEventSampleTime, AUAudioFrameCount, AUParameterAddress, AUValue)>;

// Schedules a MIDI message: (event time, cable, length, bytes). Any thread.
using AUScheduleMIDIEventBlock =
    std::function<void(AUEventSampleTime, std::uint8_t, std::int64_t, const std::uint8_t*)>;

// A record of one registration of a unit class, kept for inspection.
struct AUComponentRegistration {
    AudioComponentDescription description;
    std::string name;
    std::uint32_t version = 0;
    std::uint64_t timesRegistered = 0;
};

// How instantiation of a description misbehaves, for tests of failure paths. `deferred` makes
// the unit at once but holds its completion until `runDeferredInstantiations`, as a platform
// that delivers units later does.
enum class AUInstantiationFault { none, fail, noParameterTree, deferred };

// The base of every Audio Unit: buses, parameter tree, render resources, bypass,
// scheduled render events and the render wrapper around the subclass's internal
// render, plus the process-wide registry of unit classes.
//
// Construction is two-phase: a subclass's factory constructs the object, then runs
// its virtual `initWithComponentDescription`, in which buses, kernel and tree are
// made (`AUAudioUnit::make<T>` does both).
//
// Render wrapper (`render`, the unit's render block): refuses more frames than
// `maximumFramesToRender` (-10874) and a unit without render resources (-10867);
// runs the pre-render observers, then builds the cycle's render-event list (so events
// scheduled by a pre-render observer reach this cycle), calls `internalRender`, and
// runs the post-render observers.
//
// An engine asks each unit every cycle whether it has render work (`silentInputTail`), or
// first whether it changed (`changeCount`); the words that answer (the observer list, the
// change count, the schedule's counts) share the object's first cache line with its virtual
// table pointer, so the question costs one line per unit.
class alignas(64) AUAudioUnit : public std::enable_shared_from_this<AUAudioUnit> {
public:
    virtual ~AUAudioUnit();
    AUAudioUnit(const AUAudioUnit&) = delete;
    AUAudioUnit& operator=(const AUAudioUnit&) = delete;

    // Builds a T, runs its `initWithComponentDescription`, and returns it or the error. Control thread.
    template <class T>
    static std::expected<std::shared_ptr<AUAudioUnit>, Error> make(const AudioComponentDescription& description,
                                                                   AudioComponentInstantiationOptions options) {
        std::shared_ptr<T> unit(new T(description, options));
        AUAudioUnit& base = *unit; // the virtual second phase, reached through the base
        if (auto set = base.initWithComponentDescription(); !set) return std::unexpected(set.error());
        return unit;
    }

    // Registers a unit class under a description, name and version; registering the same
    // description again replaces the entry and is otherwise harmless. Control thread.
    static void registerSubclass(AUAudioUnitFactory factory, const AudioComponentDescription& description,
                                 std::string name, std::uint32_t version);

    // The registration of a description, if any. Control thread.
    static std::optional<AUComponentRegistration> registration(const AudioComponentDescription& description);

    // Instantiates a unit of a description; for classes registered in this process the
    // completion runs before this call returns, with the unit or with an error. Control thread.
    static void instantiate(const AudioComponentDescription& description, AudioComponentInstantiationOptions options,
                            const std::function<void(std::shared_ptr<AUAudioUnit>, std::optional<Error>)>& completion);

    // Makes later instantiations of a description misbehave (tests). Control thread.
    static void setInstantiationFault(const AudioComponentDescription& description, AUInstantiationFault fault);

    // Runs the completions held by `deferred` instantiations, in the order they were held, and
    // answers how many ran. Control thread.
    static std::size_t runDeferredInstantiations();

    const AudioComponentDescription& componentDescription() const noexcept { return description_; }

    // The unit's name: by default the name its class is registered under (empty when none). Control thread.
    virtual std::string audioUnitName() const;
    // Seconds the unit keeps sounding after its input falls silent. Any thread.
    virtual double tailTime() const { return 0.0; }
    // For an engine that leaves out what cannot be heard (see "Silence" in AVAudioNode.hpp):
    // the frames of quiet output after which the unit's tail has rung out (the default,
    // `kUnboundedTail`, has it rendered every cycle), whether it may sound now without input,
    // and the move of its clocks over frames left out. Render thread.
    static constexpr AUAudioFrameCount kUnboundedTail = ~AUAudioFrameCount{0};
    virtual AUAudioFrameCount silentInputTailFrames() const noexcept { return kUnboundedTail; }
    virtual bool soundsWithoutInput() const noexcept { return true; }
    virtual void skipFrames(AUEventSampleTime sampleTime, AUAudioFrameCount frames) noexcept {
        (void)sampleTime;
        (void)frames;
    }
    // Whether rendering the unit from silent input gives silence and changes none of its state
    // until its wake is raised (see "Resting groups" in AVAudioNode.hpp); by default it may not.
    // Render thread.
    virtual bool rests() const noexcept { return false; }
    // Whether `skipFrames` moves nothing now and, while the unit tells no change (see
    // `changeCount`), in the cycles after: no ramp gliding, no clock, no count of frames. An
    // engine may then leave out the skip of a unit it leaves out. By default it may move.
    // Render thread.
    virtual bool skipMovesNothing() const noexcept { return false; }
    // The wake of the resting group the hosting node is in (null: none), raised by every
    // scheduled event, added render observer, parameter set, bypass change, allocation and, in
    // a subclass, every change of its state. Control thread, when a plan is built.
    void joinWake(platform::NodeWake* wake) noexcept { wake_.store(wake, std::memory_order_release); }
    // Tells the engine the unit changed, after the change: counts it (see `changeCount`) and
    // raises the wake. Any thread.
    void raiseWake() const noexcept {
        changes_.fetch_add(1, std::memory_order_release);
        platform::raiseWake(wake_);
    }
    // The changes told so far. A unit that `countsItsChanges` tells every change that can turn
    // its `silentInputTail` from an answer that leaves it out (no render work, silent on its
    // own, a tail no longer than the quiet frames heard) into one that has it rendered; its own
    // rendering and `skipFrames` never do so. An engine that left such a unit out may leave it
    // out again without asking while the count stays where it was. Any thread.
    std::uint32_t changeCount() const noexcept { return changes_.load(std::memory_order_acquire); }
    bool countsItsChanges() const noexcept { return countsChanges_; }
    // Whether a render call would do more than the unit's own rendering: events scheduled or
    // pending, or render observers to tell. Render thread.
    bool hasRenderWork() noexcept {
        // A unit that has had render observers keeps rendering: its list, emptied, stays.
        return !schedule_.idle() || observers_.load(std::memory_order_relaxed) != nullptr;
    }
    // What an engine asks each cycle the unit's input is silent, in one call: `kUnboundedTail`
    // when it has render work or may sound without input, else `silentInputTailFrames()`. Render thread.
    AUAudioFrameCount silentInputTail() noexcept { return hasRenderWork() ? kUnboundedTail : ownSilentInputTail(); }
    // The unit's own part of `silentInputTail`: `kUnboundedTail` when it may sound without input,
    // else its tail. Render thread.
    virtual AUAudioFrameCount ownSilentInputTail() const noexcept {
        return soundsWithoutInput() ? kUnboundedTail : silentInputTailFrames();
    }
    // Clears the unit's processing state (delay lines, voices): what the hosting node's
    // `reset()` asks of it; by default nothing. Control thread.
    virtual void resetProcessingState() {}

    // Buses; a unit without input returns null inputs. Control thread.
    virtual std::shared_ptr<AUAudioUnitBusArray> inputBusses() const { return nullptr; }
    virtual std::shared_ptr<AUAudioUnitBusArray> outputBusses() const { return nullptr; }

    // The parameter tree, possibly null. Control thread.
    virtual std::shared_ptr<AUParameterTree> parameterTree() const { return parameterTree_; }
    virtual void setParameterTree(std::shared_ptr<AUParameterTree> tree) { parameterTree_ = std::move(tree); }

    // Frames one render call may ask for; changes only while not allocated. Control thread.
    AUAudioFrameCount maximumFramesToRender() const noexcept { return maximumFramesToRender_; }
    std::expected<void, Error> setMaximumFramesToRender(AUAudioFrameCount frames);

    // Prepares rendering: checks the bus formats and marks the unit allocated. Subclasses
    // call the base first. Control thread.
    virtual std::expected<void, Error> allocateRenderResources();
    // Ends rendering: drops scheduled events and retired observer lists. Control thread, not rendering.
    virtual void deallocateRenderResources();
    bool renderResourcesAllocated() const noexcept { return allocatedHere_.load(std::memory_order_acquire); }

    // Whether the unit may render output into its input buffers. Control thread.
    virtual bool canProcessInPlace() const { return false; }

    // Whether the unit pulls its input once per render, as many frames as it needs (a
    // time stretch), rather than the cycle's count. Control thread.
    virtual bool pullsInputAtOwnPace() const { return false; }

    // Bypass: a bypassed effect passes its input through. Any thread.
    virtual bool shouldBypassEffect() const { return bypass_.load(std::memory_order_relaxed); }
    virtual void setShouldBypassEffect(bool bypass);

    // The render block (see the class comment). Render thread.
    OSStatus render(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                    AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                    AURenderPullInputBlock pullInputBlock) noexcept;

    // Schedules a parameter (0 frames) or ramp event; false when the queue is full. Any thread; lock-free.
    bool scheduleParameter(AUEventSampleTime eventSampleTime, AUAudioFrameCount rampDurationSampleFrames,
                           AUParameterAddress parameterAddress, AUValue value) noexcept;
    // Schedules a MIDI message of 1 to 3 bytes; false when full or malformed. Any thread; lock-free.
    bool scheduleMIDIEvent(AUEventSampleTime eventSampleTime, std::uint8_t cable, std::int64_t length,
                           const std::uint8_t* bytes) noexcept;
    // The same two as blocks bound to this unit (they must not outlive it). Control thread.
    AUScheduleParameterBlock scheduleParameterBlock();
    AUScheduleMIDIEventBlock scheduleMIDIEventBlock();

    // Adds an observer of each render call; returns its token. Control thread.
    std::int64_t tokenByAddingRenderObserver(AURenderObserver observer);
    // Removes the observer; an unknown token is ignored. Off the render thread it returns
    // once no render call can reach the observer any more. Control thread.
    void removeRenderObserver(std::int64_t token);

    // Adds a render notify; the same procedure and context twice are added once. Control thread.
    OSStatus addRenderNotify(AURenderCallback proc, void* userData);
    // Removes the render notify with this procedure and context (-50 when there is none);
    // off the render thread it returns once no render call can reach it. Control thread.
    OSStatus removeRenderNotify(AURenderCallback proc, void* userData);

    // The low-level handle of this unit, for the property calls. Any thread.
    AudioUnit audioUnit() const noexcept { return handle_.get(); }

    // Low-level properties by ID (global scope, element 0). Subclasses extend them.
    // Any thread that may reconfigure the unit.
    virtual OSStatus getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     std::uint32_t* dataSize, bool* writable);
    virtual OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* data, std::uint32_t* dataSize);
    virtual OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, std::uint32_t dataSize);

    // Tells the listeners of a property that it changed. Any thread but the render thread.
    void propertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    // Low-level parameters by numeric id, in the global scope, element 0: another scope gives
    // -10866, another element -10877, an unknown id -10878, and the value stays as it was.
    // A unit with parameter values answers from them (any thread, lock-free); otherwise the
    // parameter of the tree whose address is the id answers (control thread). A set applies
    // at once; `bufferOffsetInFrames` is not used.
    virtual OSStatus setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, std::uint32_t bufferOffsetInFrames);
    virtual OSStatus getParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue* value);

    // The unit's parameter values by id, or null. Any thread; the render thread reads them.
    const AUParameterValues* parameterValues() const noexcept { return parameterValues_.get(); }

protected:
    AUAudioUnit(const AudioComponentDescription& description, AudioComponentInstantiationOptions options);

    // The second phase of construction; the base has nothing to do. Control thread.
    virtual std::expected<void, Error> initWithComponentDescription() { return {}; }

    // Renders one cycle with its events (null when none). Render thread.
    virtual OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                                    AUAudioFrameCount frameCount, std::int64_t outputBusNumber,
                                    AudioBufferList* outputData, const AURenderEvent* realtimeEventListHead,
                                    AURenderPullInputBlock pullInputBlock) noexcept;

    // Gives the unit its parameter values by id; call it while the unit is being built,
    // before anything else can reach the unit. Control thread.
    void setParameterValues(std::unique_ptr<AUParameterValues> values) { parameterValues_ = std::move(values); }

    // Says whether the unit tells every change of its `silentInputTail` (see `changeCount`);
    // by default it does not, and an engine asks it every cycle. Call it while the unit is
    // being built. Control thread.
    void setCountsItsChanges(bool counts) noexcept { countsChanges_ = counts; }

    // The flag the unit's buses watch; pass it to new bus arrays. Control thread.
    const std::shared_ptr<std::atomic<bool>>& allocationFlag() const noexcept { return allocated_; }

private:
    friend struct ComponentInstanceRecord;
    struct Observer {
        std::int64_t token = 0;
        AURenderObserver observer; // empty for a render notify
        AURenderCallback proc = nullptr;
        void* userData = nullptr;
    };
    using ObserverList = std::vector<Observer>;

    void publishObservers(std::unique_ptr<ObserverList> list);
    void waitUntilObserversLeave(const ObserverList* retired) const noexcept;
    static void notifyObservers(const ObserverList* observers, AudioUnitRenderActionFlags flags,
                                const AudioTimeStamp& timestamp, AUAudioFrameCount frameCount, std::int64_t bus,
                                AudioBufferList* outputData) noexcept;
    void freeRetiredObserverLists();

    // First, beside the virtual table pointer: what every cycle reads (see the class comment).
    std::atomic<ObserverList*> observers_{nullptr};
    mutable std::atomic<std::uint32_t> changes_{0};
    // The unit's own copy of `*allocated_`, read by every render call without a visit to the shared flag.
    std::atomic<bool> allocatedHere_{false};
    std::atomic<bool> bypass_{false};
    bool countsChanges_ = false;
    AUAudioFrameCount maximumFramesToRender_ = 4096;
    platform::RenderEventSchedule schedule_;
    AudioComponentDescription description_;
    std::shared_ptr<AUParameterTree> parameterTree_;
    std::unique_ptr<AUParameterValues> parameterValues_;
    std::shared_ptr<std::atomic<bool>> allocated_;
    std::atomic<platform::NodeWake*> wake_{nullptr};
    std::atomic<const ObserverList*> observersInUse_{nullptr}; // the list a render call holds
    std::vector<std::unique_ptr<ObserverList>> observerLists_; // current and retired; freed while not rendering
    std::int64_t nextObserverToken_ = 1;
    std::unique_ptr<ComponentInstanceRecord> handle_;
};
