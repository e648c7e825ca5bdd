/*
 * Tests audio unit registration, instantiation, rendering, event scheduling, bus formats and
 * render notifies with a small unit that writes the number of events it received into its output.
 * Each test makes a unit under its own subtype, allocates render resources, and then renders
 * through a helper that marks the calling thread as the render thread. Observers and notifies run
 * around the unit's own render, so a log, counters or the output samples show the order and the
 * cycle in which things happened. Rendering needs allocated resources, while changes to the
 * maximum frame count or a bus format need them not to be allocated.
 */
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/AudioUnitProperties.hpp"
#include "platform/audiounit/AudioUnitRenderNotify.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A unit that records the render events it receives and writes the event count into its output.
class EventCountingUnit : public AUAudioUnit {
public:
    // Left null unless a test wants the order of calls, since adding a string can allocate on the
    // render thread.
    std::vector<std::string>* log = nullptr;
    // Holds the count of the latest cycle alone, not a running total.
    int eventsSeen = 0;

protected:
    using AUAudioUnit::AUAudioUnit;
    // Lets the base class, whose make template is given this type, reach the protected members
    // here.
    friend class AUAudioUnit;

    std::expected<void, Error> initWithComponentDescription() override {
        auto bus = AUAudioUnitBus::create(*AVAudioFormat::standardFormat(44100, 2));
        // The bus array is given the unit's allocation flag. A test below relies on a bus refusing
        // a new format while render resources are allocated.
        outputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output,
                                                          std::vector{*bus});
        // The tree has no parameters but is not null, which is what the instantiation test checks
        // to tell a normal unit from one without a tree.
        setParameterTree(AUParameterTree::createTreeWithChildren({}));
        return {};
    }
public:
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }

protected:
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount frames,
                            std::int64_t, AudioBufferList* out, const AURenderEvent* events,
                            AURenderPullInputBlock) noexcept override {
        // Each call counts afresh by walking the linked event list; a null list gives 0.
        eventsSeen = 0;
        for (auto* e = events; e; e = e->head.next) ++eventsSeen;
        if (log) log->push_back("render");
        // Every sample of every channel gets the count, so a reader of the output can tell which
        // cycle it came from: 1.0 after a cycle with one event, 0.0 after one with none.
        for (std::uint32_t c = 0; c < out->mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < frames; ++f) out->channel(c)[f] = float(eventsSeen);
        return noErr;
    }

private:
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
};

// The subtype alone tells descriptions apart. Registrations are held by static functions and
// nothing here undoes them, so tests use different subtypes to keep from meeting each other's
// entries.
AudioComponentDescription testDescription(const char* subType) {
    return AudioComponentDescription{platform::fourCharCode("aufx"), platform::fourCharCode(subType),
                                     platform::fourCharCode("Test"), 0, 0};
}

// Reading the result right after the call works because the completion runs before instantiate
// returns, unless the deferred fault is set. The result is null if no unit was made or it has
// another type.
std::shared_ptr<EventCountingUnit> makeUnit(const char* subType) {
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<EventCountingUnit>, testDescription(subType), "Test", 1);
    std::shared_ptr<AUAudioUnit> made;
    AUAudioUnit::instantiate(testDescription(subType), 0, [&](auto unit, auto) { made = unit; });
    return std::dynamic_pointer_cast<EventCountingUnit>(made);
}

// Two separate float channels of 4096 frames, each 4096 * 4 = 16384 bytes. The list points into
// this object's vectors, so a copy of the object would still point at the first one's samples.
struct Buffers {
    std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);
    AudioBufferList list;
    Buffers() {
        list.mNumberBuffers = 2;
        list.mBuffers[0] = {1, 4096 * 4, left.data()};
        list.mBuffers[1] = {1, 4096 * 4, right.data()};
    }
};

// The scope covers the render call, so the unit sees this thread as the render thread for just
// that long. The empty last argument means there is no input to pull, which the test unit does not
// use.
OSStatus renderAt(AUAudioUnit& unit, double sampleTime, AUAudioFrameCount frames, AudioBufferList& list) {
    AudioTimeStamp ts;
    ts.mSampleTime = sampleTime;
    platform::RenderThreadScope scope;
    return unit.render(nullptr, &ts, frames, 0, &list, {});
}

TEST(AUAudioUnit, RegistrationIsRecordedAndRepeatingItIsHarmless) {
    const auto d = testDescription("rg01");
    EXPECT_FALSE(AUAudioUnit::registration(d).has_value());
    // The version is the largest 32-bit unsigned value, which would come back changed if it passed
    // through a signed or narrower type.
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<EventCountingUnit>, d, "Local Something", 4294967295u);
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<EventCountingUnit>, d, "Local Something", 4294967295u);
    auto r = AUAudioUnit::registration(d);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name, "Local Something");
    EXPECT_EQ(r->version, 4294967295u);
    EXPECT_EQ(r->timesRegistered, 2u);
    bool completed = false;
    AUAudioUnit::instantiate(d, 0, [&](std::shared_ptr<AUAudioUnit> unit, std::optional<Error> error) {
        completed = true;
        EXPECT_NE(unit, nullptr);
        EXPECT_FALSE(error.has_value());
    });
    EXPECT_TRUE(completed) << "the completion runs before instantiate returns";
}

TEST(AUAudioUnit, InstantiationFailsForUnknownDescriptionsAndInjectedFaults) {
    struct Case { const char* name; const char* subType; bool registered; AUInstantiationFault fault;
                  bool unit; bool tree; };
    const Case cases[] = {
        {"unregistered description", "un01", false, AUInstantiationFault::none, false, false},
        {"failing instantiation", "fl01", true, AUInstantiationFault::fail, false, false},
        {"unit without a tree", "nt01", true, AUInstantiationFault::noParameterTree, true, false},
        {"normal instantiation", "ok01", true, AUInstantiationFault::none, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = testDescription(c.subType);
        if (c.registered) AUAudioUnit::registerSubclass(&AUAudioUnit::make<EventCountingUnit>, d, "T", 1);
        AUAudioUnit::setInstantiationFault(d, c.fault);
        std::shared_ptr<AUAudioUnit> made;
        std::optional<Error> failure;
        // The error is expected exactly when there is no unit. The case without a parameter tree
        // therefore counts as a success.
        AUAudioUnit::instantiate(d, 0, [&](auto unit, auto error) { made = unit; failure = error; });
        // Cleared before the checks, so the fault does not stay set for this description.
        AUAudioUnit::setInstantiationFault(d, AUInstantiationFault::none);
        EXPECT_EQ(made != nullptr, c.unit);
        EXPECT_EQ(failure.has_value(), !c.unit);
        if (made) {
            EXPECT_EQ(made->parameterTree() != nullptr, c.tree);
        }
    }
}

// A deferred instantiation holds its completion, with the unit already made, until the held
// completions are run; each runs once, in the order held.
TEST(AUAudioUnit, DeferredInstantiationHoldsItsCompletionUntilRun) {
    const auto d = testDescription("df01");
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<EventCountingUnit>, d, "T", 1);
    AUAudioUnit::setInstantiationFault(d, AUInstantiationFault::deferred);
    std::vector<int> order;
    std::vector<std::shared_ptr<AUAudioUnit>> made;
    for (int i = 0; i < 2; ++i)
        AUAudioUnit::instantiate(d, 0, [&order, &made, i](auto unit, auto error) {
            EXPECT_FALSE(error.has_value());
            order.push_back(i);
            made.push_back(unit);
        });
    // Clearing the fault does not run the completions already held, as the empty order below
    // shows.
    AUAudioUnit::setInstantiationFault(d, AUInstantiationFault::none);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(AUAudioUnit::runDeferredInstantiations(), 2u);
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0], nullptr);
    EXPECT_NE(made[0], made[1]);
    EXPECT_EQ(AUAudioUnit::runDeferredInstantiations(), 0u);
}

TEST(AUAudioUnit, RenderIsRefusedWithoutResourcesOrWithTooManyFrames) {
    auto unit = makeUnit("rf01");
    Buffers buffers;
    EXPECT_EQ(renderAt(*unit, 0, 64, buffers.list), AUStatus::uninitialized);
    ASSERT_TRUE(unit->setMaximumFramesToRender(512));
    ASSERT_TRUE(unit->allocateRenderResources());
    EXPECT_FALSE(unit->setMaximumFramesToRender(1024)) << "allocated: the maximum is fixed";
    // One frame over the maximum is refused, and the maximum itself, on the next line, is
    // accepted.
    EXPECT_EQ(renderAt(*unit, 0, 513, buffers.list), AUStatus::tooManyFramesToProcess);
    EXPECT_EQ(renderAt(*unit, 0, 512, buffers.list), noErr);
    unit->deallocateRenderResources();
    EXPECT_FALSE(unit->renderResourcesAllocated());
}

TEST(AUAudioUnit, ObserversBracketRenderAndEventsScheduledBeforeRenderReachTheSameCycle) {
    auto unit = makeUnit("ob01");
    std::vector<std::string> log;
    unit->log = &log;
    ASSERT_TRUE(unit->allocateRenderResources());
    // The observer captures a raw pointer. The unit keeps the observer, so a shared pointer in it
    // would make the unit keep itself alive.
    const auto token = unit->tokenByAddingRenderObserver(
        [&log, u = unit.get()](AudioUnitRenderActionFlags flags, const AudioTimeStamp&, AUAudioFrameCount, std::int64_t) {
            if (flags & kAudioUnitRenderAction_PreRender) {
                log.push_back("pre");
                // Offset 3 lies within the 64 frames about to be rendered, so the event must reach
                // this very cycle.
                u->scheduleParameter(AUEventSampleTimeImmediate + 3, 0, 1, 0.5f);
            }
            if (flags & kAudioUnitRenderAction_PostRender) log.push_back("post");
        });
    Buffers buffers;
    ASSERT_EQ(renderAt(*unit, 0, 64, buffers.list), noErr);
    EXPECT_EQ(log, (std::vector<std::string>{"pre", "render", "post"}));
    EXPECT_EQ(unit->eventsSeen, 1);
    // Removed before the next renders, as it would otherwise schedule another event in each cycle
    // and spoil the counts.
    unit->removeRenderObserver(token);
    // The next cycle covers offsets 0 to 63 and the one after it 64 to 127, so an offset of 100 is
    // due in the second.
    unit->scheduleParameter(AUEventSampleTimeImmediate + 100, 0, 1, 0.5f); // beyond the next 64 frames
    ASSERT_EQ(renderAt(*unit, 64, 64, buffers.list), noErr);
    EXPECT_EQ(unit->eventsSeen, 0);
    ASSERT_EQ(renderAt(*unit, 128, 64, buffers.list), noErr);
    EXPECT_EQ(unit->eventsSeen, 1) << "the event kept for a later cycle arrives at its time";
    unit->deallocateRenderResources();
}

TEST(AUAudioUnit, SchedulingAndRenderingAllocateNothingOnTheRenderThread) {
    auto unit = makeUnit("al01");
    ASSERT_TRUE(unit->allocateRenderResources());
    // An empty observer is added so that the calls to observers are part of what is measured.
    unit->tokenByAddingRenderObserver([](auto, const auto&, auto, auto) {});
    // The block and the buffers are made before the watch starts, so their own allocations are not
    // counted.
    auto scheduleBlock = unit->scheduleParameterBlock();
    Buffers buffers;
    testkit::RenderAllocationWatch watch;
    for (int cycle = 0; cycle < 50; ++cycle) {
        {
            platform::RenderThreadScope scope;
            // Offsets run from 0 to 49, all below the 256 frames of a cycle, so each event is due
            // in the cycle that follows and none pile up.
            scheduleBlock(AUEventSampleTimeImmediate + cycle, 0, 0, 1.0f);
            const std::uint8_t bytes[] = {0x90, 60, 100};
            unit->scheduleMIDIEvent(AUEventSampleTimeImmediate, 0, 3, bytes);
        }
        ASSERT_EQ(renderAt(*unit, cycle * 256.0, 256, buffers.list), noErr);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    // Freeing memory on the render thread counts as a failure as well as allocating it.
    EXPECT_EQ(watch.releases(), 0u);
    unit->deallocateRenderResources();
}

TEST(AUAudioUnit, BusFormatsChangeOnlyWithinLimitsAndWhileNotAllocated) {
    auto unit = makeUnit("bf01");
    auto bus = (*unit->outputBusses())[0];
    // With two channels as the limit, the three-channel format fails on its count. The 16-bit one
    // has an allowed count and fails on its sample type.
    bus->setMaximumChannelCount(2);
    EXPECT_EQ(bus->setFormat(*AVAudioFormat::standardFormat(48000, 3)).error().code, AUStatus::formatNotSupported);
    EXPECT_EQ(bus->setFormat(*AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatInt16, 48000, 2, true))
                  .error().code, AUStatus::formatNotSupported);
    EXPECT_TRUE(bus->setFormat(*AVAudioFormat::standardFormat(48000, 1)));
    ASSERT_TRUE(unit->allocateRenderResources());
    EXPECT_EQ(bus->setFormat(*AVAudioFormat::standardFormat(44100, 1)).error().code, AUStatus::initialized);
    unit->deallocateRenderResources();
    // The rate is still that of the last accepted format, so the refused change to 44100 left no
    // trace.
    EXPECT_EQ(bus->format().sampleRate(), 48000);
}

} // namespace

namespace {

// Counts the render notifies it receives and keeps the first output sample of each post-render.
struct NotifyRecord {
    // The fields are atomic because the callback may write them on a render thread while the test
    // reads them from another.
    std::atomic<int> pre{0};
    std::atomic<int> post{0};
    // The unit writes event counts, which are never negative, so -1 means that no post-render has
    // run.
    std::atomic<float> postSample{-1.0f};
    // Starts true and is only ever cleared, so one call without output in any cycle is enough to
    // fail the check.
    std::atomic<bool> outputGiven{true};
    std::atomic<bool>* holdPreRender = nullptr; // when set, pre-render waits until it turns false
    // Tells the test that the render thread is inside the callback and about to wait.
    std::atomic<bool> inPreRender{false};

    // A static function, since the API takes a plain function pointer; the record comes back
    // through the context argument.
    static OSStatus callback(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, std::uint32_t,
                             std::uint32_t frames, AudioBufferList* data) {
        auto* self = static_cast<NotifyRecord*>(context);
        if (!data || data->mNumberBuffers == 0 || frames == 0) self->outputGiven.store(false);
        if (*flags & kAudioUnitRenderAction_PreRender) {
            self->pre.fetch_add(1);
            if (self->holdPreRender) {
                self->inPreRender.store(true);
                while (self->holdPreRender->load()) std::this_thread::yield();
            }
        }
        if (*flags & kAudioUnitRenderAction_PostRender) {
            // The sample is stored before the count goes up, so a reader that sees the new count
            // also sees its sample.
            self->postSample.store(data->channel(0)[0]);
            self->post.fetch_add(1);
        }
        return noErr;
    }
};

} // namespace

TEST(AudioUnitRenderNotify, ANotifyBracketsEachRenderWithTheOutputListAndAllocatesNothing) {
    auto unit = makeUnit("rn01");
    ASSERT_TRUE(unit->allocateRenderResources());
    NotifyRecord record;
    ASSERT_EQ(AudioUnitAddRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record), noErr);
    ASSERT_EQ(AudioUnitAddRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record), noErr);
    // Gives the first cycle an output of 1 and leaves the second at 0. Reading 0 at the end shows
    // that post-render sees the samples of its own cycle.
    unit->scheduleParameter(AUEventSampleTimeImmediate, 0, 1, 0.5f);
    Buffers buffers;
    {
        testkit::RenderAllocationWatch watch;
        ASSERT_EQ(renderAt(*unit, 0, 64, buffers.list), noErr);
        ASSERT_EQ(renderAt(*unit, 64, 64, buffers.list), noErr);
        EXPECT_EQ(watch.allocations(), 0u);
    }
    EXPECT_EQ(record.pre.load(), 2) << "the same procedure and context are added once";
    EXPECT_EQ(record.post.load(), 2);
    EXPECT_TRUE(record.outputGiven.load());
    EXPECT_EQ(record.postSample.load(), 0.0f) << "post-render sees the second cycle's output (no events)";
    ASSERT_EQ(AudioUnitRemoveRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record), noErr);
    // A third cycle after the removal must leave the count at 2.
    ASSERT_EQ(renderAt(*unit, 128, 64, buffers.list), noErr);
    EXPECT_EQ(record.pre.load(), 2);
    unit->deallocateRenderResources();
}

TEST(AudioUnitRenderNotify, BadArgumentsAndUnknownNotifiesAreRefused) {
    auto unit = makeUnit("rn02");
    NotifyRecord record;
    NotifyRecord other;
    ASSERT_EQ(AudioUnitAddRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record), noErr);
    EXPECT_EQ(AudioUnitAddRenderNotify(nullptr, &NotifyRecord::callback, &record), AUStatus::paramErr);
    EXPECT_EQ(AudioUnitAddRenderNotify(unit->audioUnit(), nullptr, &record), AUStatus::paramErr);
    EXPECT_EQ(AudioUnitRemoveRenderNotify(nullptr, &NotifyRecord::callback, &record), AUStatus::paramErr);
    EXPECT_EQ(AudioUnitRemoveRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &other), AUStatus::paramErr)
        << "another context is another notify";
    EXPECT_EQ(AudioUnitRemoveRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record), noErr);
    // The first removal already took the pair out, so a repeat is refused like an unknown one.
    EXPECT_EQ(AudioUnitRemoveRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record), AUStatus::paramErr);
}

TEST(AudioUnitRenderNotify, RemovalReturnsOnlyOnceTheCycleInProgressHasLeftTheNotify) {
    auto unit = makeUnit("rn03");
    ASSERT_TRUE(unit->allocateRenderResources());
    std::atomic<bool> hold{true};
    NotifyRecord record;
    // Set before the notify is added, so the render thread cannot reach the callback without
    // seeing it.
    record.holdPreRender = &hold;
    ASSERT_EQ(AudioUnitAddRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record), noErr);
    std::thread renderer([&] {
        Buffers buffers;
        renderAt(*unit, 0, 64, buffers.list);
    });
    // From here the cycle is known to be inside pre-render, held there until the flag is cleared.
    ASSERT_TRUE(testkit::waitUntil([&] { return record.inPreRender.load(); }));
    std::atomic<int> postWhenRemoved{-1};
    // Removal waits for the cycle, and the cycle waits for the flag. Run on this thread before the
    // flag is cleared, the call would never return, so it gets a thread of its own.
    std::thread remover([&] {
        AudioUnitRemoveRenderNotify(unit->audioUnit(), &NotifyRecord::callback, &record);
        postWhenRemoved.store(record.post.load());
    });
    // It does not matter whether the remover has entered its call yet. A late removal finds the
    // cycle further on or finished, and the post-render count is 1 either way.
    hold.store(false);
    remover.join();
    renderer.join();
    EXPECT_EQ(postWhenRemoved.load(), 1) << "the cycle's post-render ran before removal returned";
    unit->deallocateRenderResources();
}
