/*
 * Drives VLAudioUnitManager with installed plug-ins and the framework's own effects, and checks it
 * through its chain, its log and its delegate. Installed units arrive later, so the tests turn the
 * main run loop until a condition holds; framework effects sit in their slot when the insert
 * returns. Inserting by name needs the list that requestEffects fills, so that request comes
 * first. The sound tests wire the chain between the constant source and the main mixer, start the
 * engine and compare rendered samples with worked levels.
 */
#include "framework/Common/Internals/Hosting/VLAudioUnitManager.hpp"
#include "platform/audiotoolbox/AVAudioUnitComponentManager.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/LV2Subjects.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "support/NodeGraph.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using testkit::kHungTestSeconds;

// Records what a manager tells it, in order.
class RecordingDelegate : public VLAudioUnitManagerDelegate {
public:
    // The variant index is stored for every notification, also for kinds without a payload to
    // keep. The effects list and the crashed unit are overwritten each time, so they show the
    // latest event only.
    void handleAudioUnitManagerNotification(const VLAudioUnitManagerNotification& n, VLAudioUnitManager&) override {
        events.push_back(n.event.index());
        if (auto* e = std::get_if<VLAudioUnitManagerNotification::EffectsAvailable>(&n.event)) effects = e->effects;
        if (auto* c = std::get_if<VLAudioUnitManagerNotification::Crashed>(&n.event)) crashedUnit = c->audioUnit;
    }
    void audioUnitManagerDidAddEffectAtIndex(VLAudioUnitManager&, int index) override { added.push_back(index); }
    void audioUnitManagerDidRemoveEffectAtIndex(VLAudioUnitManager&, int index) override { removed.push_back(index); }

    std::vector<std::size_t> events; // variant indices: 0 effects ... 3 crashed, 4 changed
    std::vector<AVAudioUnitComponent> effects;
    // Null before any crash and also after a crash event that carried no unit; the events list
    // tells the two cases apart.
    std::shared_ptr<AUAudioUnit> crashedUnit;
    std::vector<int> added;
    std::vector<int> removed;
};

// Positions within the notification's variant. Reordering its alternatives changes what these
// numbers select, and the compiler will not notice.
constexpr std::size_t kChanged = 4;
constexpr std::size_t kCrashed = 3;

// Counts messages that contain the text, not occurrences: one message holding it twice counts
// once.
std::size_t count(const platform::CapturedLog& log, const std::string& text) {
    const auto messages = log.messages();
    return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
        return m.find(text) != std::string::npos;
    }));
}

class VLAudioUnitManagerTest : public testkit::NodeGraph {
protected:
    void SetUp() override {
        testkit::installedComponents();
        NodeGraph::SetUp();
        manager = VLAudioUnitManager::create();
        delegate = std::make_shared<RecordingDelegate>();
        // Set before the test body runs, so the delegate record covers everything the test does
        // with the manager.
        manager->setDelegate(delegate);
    }
    void TearDown() override {
        // The manager is released before the graph is torn down, so its hold on units and nodes
        // ends first.
        manager.reset();
        NodeGraph::TearDown();
    }
    // Returns once the handler has run, after which inserts by name can find installed effects. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void requestEffects() {
        bool delivered = false;
        manager->requestEffects([&](std::vector<AVAudioUnitComponent>) { delivered = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return delivered; }, kHungTestSeconds));
    }
    // Inserts by name and waits until the slot holds a unit other than `before`.
    void insertAndWait(const std::string& name, int index) {
        // Read before the insert, because when a filled slot is replaced a plain non-null check
        // would pass at once on the old unit. The index must lie within the chain, since it is not
        // checked here.
        const auto before = manager->effectsChain()[index];
        manager->insertAudioUnit(name, index);
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return manager->effectsChain()[index] && manager->effectsChain()[index] != before; },
            kHungTestSeconds));
    }
    // Connects source, effects, main mixer and output in that order and starts the engine last,
    // when the whole path exists. Call it after the inserts whose units should be heard.
    void wire() {
        // connectEffects takes framework nodes, so the mixer is wrapped in one. The false asks the
        // wrapper not to attach it, as the engine already has its own main mixer.
        auto destination = std::make_shared<VLNode>(std::static_pointer_cast<AVAudioNode>(engine->mainMixerNode()), false);
        manager->connectEffects(source, destination);
        engine->connect(std::static_pointer_cast<AVAudioNode>(engine->mainMixerNode()), engine->outputNode(), format());
        ASSERT_TRUE(engine->start());
    }

    std::shared_ptr<VLAudioUnitManager> manager;
    // Also held here, so a test can still read the record after the manager has been disposed of
    // or given another delegate.
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(VLAudioUnitManagerTest, ANewManagerHasSixEmptyInsertsAndAManagerWithoutInsertsRefusesEveryIndex) {
    EXPECT_EQ(manager->effectsChain().size(), 6u);
    EXPECT_EQ(manager->effectsCount(), 0);
    EXPECT_EQ(manager->tailTime(), 0.0);
    platform::CapturedLog log;
    // With no inserts even index 0 is past the end, the smallest case of the range check.
    auto none = VLAudioUnitManager::create(0);
    none->insertAudioUnit("VLMoogLadder", 0);
    EXPECT_TRUE(logged(log, "0 index is invalid."));
    // One value for six slots: the setter compares the lengths and logs the mismatch.
    manager->setEffectsChain({nullptr});
    EXPECT_TRUE(logged(log, "number of newValues doesn't match number of inserts"));
    EXPECT_EQ(manager->effectsCount(), 0);
}

TEST_F(VLAudioUnitManagerTest, RequestsFillTheListsSortedByNameAndTellTheDelegateBeforeTheHandler) {
    std::vector<AVAudioUnitComponent> handled;
    std::size_t eventsAtHandler = 0;
    // The number of events is taken inside the handler, since a count read after the wait could
    // not show which came first. A value of 1 means the delegate had already been told.
    manager->requestEffects([&](std::vector<AVAudioUnitComponent> list) {
        handled = std::move(list);
        eventsAtHandler = delegate->events.size();
    });
    // Waiting for a non-empty list also keeps the sorted and all_of checks below from passing on
    // nothing.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !handled.empty(); }, kHungTestSeconds));
    EXPECT_EQ(eventsAtHandler, 1u);
    EXPECT_EQ(delegate->effects, handled);
    EXPECT_EQ(manager->availableEffects(), handled);
    EXPECT_TRUE(std::is_sorted(handled.begin(), handled.end(), [](auto& a, auto& b) { return a.name < b.name; }));
    EXPECT_TRUE(std::ranges::all_of(handled, [](auto& c) { return c.typeName.find("Effect") != std::string::npos; }));

    // Without delegate or handler the list is filled all the same.
    manager->setDelegate(nullptr);
    // There is no handler to set a flag, so the wait polls the manager's own list.
    manager->requestInstruments();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !manager->availableInstruments().empty(); }, kHungTestSeconds));
    EXPECT_TRUE(std::ranges::any_of(manager->availableInstruments(), [](auto& c) { return c.name == "MDA ePiano"; }));
}

TEST_F(VLAudioUnitManagerTest, AnInstalledEffectAndAFrameworkEffectChainedBetweenTwoNodesRender) {
    platform::CapturedLog log;
    // Nothing has been requested yet, so this insert ends in a log line. The same name works
    // further down, once the list is filled.
    manager->insertAudioUnit("Simple Amplifier", 0);
    EXPECT_TRUE(logged(log, "You must call requestEffects before using this function. availableEffects is empty"));
    requestEffects();
    insertAndWait("Simple Amplifier", 0);
    insertAndWait("MDA Delay", 1);
    manager->insertAudioUnit("VLBooster", 2); // not installed: the framework's own, at once
    ASSERT_TRUE(manager->effectsChain()[2]);
    EXPECT_EQ(manager->effectsCount(), 3);
    // insertAndWait returns when the slot is filled, which does not say that the delegate has
    // heard of it, so its three calls are waited for separately.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->added.size() == 3; }, kHungTestSeconds));
    EXPECT_TRUE(logged(log, "* Simple Amplifier : Audio Unit created at index 0, version: "));
    // This name is neither installed nor one of the framework's effects, so both lookups fail and
    // the error is logged.
    manager->insertAudioUnit("VLNoSuchEffect", 3);
    EXPECT_TRUE(logged(log, "Error: Unable to find VLNoSuchEffect in availableEffects."));

    // The amplifier at -20 dB, the delay's echo on a constant input, then the booster.
    ASSERT_EQ(manager->effectsChain()[0]->auAudioUnit()->setParameter(0, kAudioUnitScope_Global, 0, -20.0f, 0), noErr);
    wire();
    auto buffer = render(4096);
    float peak = 0.0f;
    for (AVAudioFrameCount f = 0; f < 4096; ++f) {
        ASSERT_TRUE(std::isfinite(buffer->floatChannelData()[0][f]));
        peak = std::max(peak, std::abs(buffer->floatChannelData()[0][f]));
    }
    // Silence would pass the upper bound, so this lower one shows that the signal gets through all
    // three units.
    EXPECT_GT(peak, 0.001f);
    EXPECT_LT(peak, 0.2f); // the constant 1.0 lowered by 20 dB, through the delay's mix

    // Without the delay (removed with rewiring) the output is the amplified input itself.
    engine->stop();
    // The engine is stopped around the rewiring and started again before the next render.
    manager->removeEffect(1, true);
    EXPECT_EQ(delegate->removed, std::vector<int>{1});
    ASSERT_TRUE(engine->start());
    buffer = render(512);
    // A gain of -20 dB is 10^(-20/20) = 0.1, so the source's 1.0 and 0.5 become 0.1 and 0.05. The
    // booster left in slot 2 is thus expected to pass the level unchanged.
    EXPECT_NEAR(buffer->floatChannelData()[0][511], 0.1f, 1e-4f);
    EXPECT_NEAR(buffer->floatChannelData()[1][511], 0.05f, 1e-4f);
}

// The handler of an installed unit runs on the platform's thread; a program waiting on its
// main loop for the unit is woken by it rather than sleeping out its bound.
TEST_F(VLAudioUnitManagerTest, AWaitOnTheMainLoopForAnInstalledEffectEndsWhenTheUnitIsReady) {
    requestEffects();
    for (const char* name : {"MDA Delay", "Simple Amplifier"}) {
        SCOPED_TRACE(name);
        // Atomic because the handler runs on another thread. The pointer is written before the
        // store and read after the load has seen true, so the flag also makes the pointer visible
        // to this thread.
        std::atomic<bool> ready{false};
        std::shared_ptr<AVAudioUnit> made;
        manager->createEffect(name, [&](std::shared_ptr<AVAudioUnit> unit) {
            made = std::move(unit);
            ready.store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return ready.load(); }, kHungTestSeconds));
        // A loop that slept out its bound and then saw the flag could still report success, so the
        // elapsed time is checked too. This tells the cases apart only while kHungTestSeconds is
        // above 30.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
            << "the wait ended by its bound, not by the unit";
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name(), name);
    }
}

// The installed plug-ins listed with the bundle of plug-ins that crash their host, while it lives.
struct CrashingPluginsListed {
    // The path is set before the rescan, so that the rescan works with the new value. The variable
    // belongs to the whole process, which is why the destructor has to put the usual directory
    // back.
    CrashingPluginsListed() {
        setenv("LV2_PATH", (testkit::crashingLV2Directory() + ":" + testkit::debianLV2Directory()).c_str(), 1);
        testkit::installedComponents().rescan();
    }
    // Runs as well when an ASSERT leaves the test early, so the crashing plug-ins do not stay
    // listed for later tests.
    ~CrashingPluginsListed() {
        setenv("LV2_PATH", testkit::debianLV2Directory().c_str(), 1);
        testkit::installedComponents().rescan();
    }
};

// A plug-in that crashes when it is activated, inserted into a running chain: the host lives
// on, the refusal names the plug-in, and the chain keeps its units and its sound.
TEST_F(VLAudioUnitManagerTest, APluginThatCrashesWhenStartedIsRefusedNamingItAndTheChainStaysAsItWas) {
    // Declared before requestEffects, so that the bundle is listed when the manager asks for its
    // effects.
    CrashingPluginsListed listed;
    requestEffects();
    ASSERT_TRUE(std::any_of(delegate->effects.begin(), delegate->effects.end(),
                            [](const AVAudioUnitComponent& c) { return c.name == "Crash On Activation"; }))
        << "the fixture bundle in " << testkit::crashingLV2Directory() << " is listed";
    insertAndWait("Simple Amplifier", 0);
    ASSERT_EQ(manager->effectsChain()[0]->auAudioUnit()->setParameter(0, kAudioUnitScope_Global, 0, -20.0f, 0), noErr);
    wire();
    const float before = render(512)->floatChannelData()[0][511];
    // A copy of the slots' pointers: the comparison after the crash then checks that the very same
    // units are in place, not just as many.
    const auto chain = manager->effectsChain();

    platform::CapturedLog log;
    manager->insertAudioUnit("Crash On Activation", 1);
    // insertAudioUnit takes no handler, so the log line is the sign that the attempt has ended.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return logged(log, "Unable to create audioUnit"); }, kHungTestSeconds));
    EXPECT_TRUE(logged(log, "Cannot host Crash On Activation: it crashed when started"));
    EXPECT_EQ(manager->effectsChain(), chain);
    EXPECT_EQ(manager->effectsCount(), 1);
    // The engine was not stopped or restarted since the insert, so this render shows that the
    // running chain went on through the crash.
    const float after = render(512)->floatChannelData()[0][511];
    EXPECT_NEAR(after, before, 1e-6f);
    EXPECT_NEAR(after, 0.1f, 1e-4f) << "the constant input lowered by 20 dB";
}

// A unit's engine() turning null is the sign of its detachment. The local pointers keep the units
// alive after the manager lets go, so that they can still be asked.
TEST_F(VLAudioUnitManagerTest, AReplacedOrRemovedUnitIsDetachedFromTheEngine) {
    requestEffects();
    // A framework effect is in its slot when the call returns, so wire() can follow without a
    // wait.
    manager->insertAudioUnit("VLBooster", 0);
    wire();
    auto first = manager->effectsChain()[0];
    ASSERT_TRUE(first && first->engine());
    engine->stop();
    insertAndWait("Simple Amplifier", 0);
    EXPECT_EQ(first->engine(), nullptr);
    auto second = manager->effectsChain()[0];
    manager->connectEffects(nullptr, nullptr);
    // Makes sure the unit is attached first; otherwise the null engine after removeEffects would
    // prove nothing.
    ASSERT_TRUE(second->engine());
    manager->removeEffects();
    EXPECT_EQ(second->engine(), nullptr);
    EXPECT_EQ(manager->effectsCount(), 0);
}

// The setter's wiring leaves one log line, so counting that line tells a single wiring at the end
// from one wiring per slot.
TEST_F(VLAudioUnitManagerTest, TheSetterWiresOnceWhenEverySlotHasSettledAlsoWhenTheLastSlotIsARemoval) {
    requestEffects();
    insertAndWait("Simple Amplifier", 0);
    // Slot 5 is the last of the six, so the second case ends its list with a removal.
    manager->insertAudioUnit("VLBooster", 5);
    const auto amp = manager->effectsChain()[0];
    auto destination = std::make_shared<VLNode>(std::static_pointer_cast<AVAudioNode>(engine->mainMixerNode()), false);
    manager->connectEffects(source, destination);

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<AVAudioUnit>> chain;
        bool freshAmp; // slot 0 gets a new unit of the amplifier's description
    };
    // Both lists are built before the loop starts, so the first holds the chain as it is now: the
    // amplifier in slot 0 and the booster in slot 5.
    const Case cases[] = {
        {"its own content", manager->effectsChain(), false},
        {"the amplifier again, the last slot removed", {amp, nullptr, nullptr, nullptr, nullptr, nullptr}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CapturedLog log;
        const auto before = manager->effectsChain()[0];
        // Left in the slot, the amplifier would equal the given unit and be kept, as in the first
        // case.
        if (c.freshAmp) manager->removeEffect(0, false); // the given unit differs from the slot's
        manager->setEffectsChain(c.chain);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return count(log, " to connect... chain source format: ") == 1; },
                                             kHungTestSeconds));
        // Runs whatever is still queued, so that a second wiring arriving late would be counted as
        // well.
        RunLoop::main().runPending();
        EXPECT_EQ(count(log, " to connect... chain source format: "), 1u);
        if (c.freshAmp) {
            ASSERT_TRUE(manager->effectsChain()[0]);
            EXPECT_NE(manager->effectsChain()[0], amp) << "a fresh unit, never the given one";
            EXPECT_EQ(manager->effectsChain()[0]->audioComponentDescription(), amp->audioComponentDescription());
            EXPECT_EQ(manager->effectsChain()[5], nullptr);
            EXPECT_EQ(delegate->removed.back(), 5);
        } else {
            // A slot that is given the unit it already holds keeps that unit.
            EXPECT_EQ(manager->effectsChain()[0], before);
        }
    }
}

TEST_F(VLAudioUnitManagerTest, AUnitArrivingAfterDisposalIsDropped) {
    requestEffects();
    // The main loop does not run between this insert and dispose, so the unit's main-queue step is
    // still to come when the manager is disposed of.
    manager->insertAudioUnit("Simple Amplifier", 0);
    manager->dispose();
    EXPECT_TRUE(manager->effectsChain().empty());
    EXPECT_TRUE(manager->availableEffects().empty());
    EXPECT_EQ(manager->delegate(), nullptr);
    // Units are made one after another on one worker: once a later one has arrived, the
    // earlier completion has queued its main-queue step.
    ASSERT_TRUE(testkit::instantiateInstalled(testkit::kLV2AmpURI));
    // Lets the first unit's queued step run against the disposed manager; the chain must stay
    // empty and the delegate must hear nothing.
    RunLoop::main().runPending();
    EXPECT_TRUE(manager->effectsChain().empty());
    EXPECT_TRUE(delegate->added.empty());
}

TEST_F(VLAudioUnitManagerTest, ObserversAreRegisteredOncePerManagerAndRemovedWithIt) {
    auto center = NotificationCenter::defaultCenter();
    // Taken with the fixture's manager already observing. Its share is two observers, one for each
    // notification posted below, hence withOne - 2 at the end.
    const std::size_t withOne = center->observerCount();
    auto other = std::make_shared<RecordingDelegate>();
    manager->setDelegate(other); // a second assignment
    EXPECT_EQ(center->observerCount(), withOne);
    center->post(kAudioComponentRegistrationsChangedNotification);
    // The object posted is a string, so the crash is still reported but without a unit. Both
    // events are expected as soon as post returns, with no turn of the run loop.
    center->post(kAudioComponentInstanceInvalidationNotification, std::string("not a unit"));
    EXPECT_EQ(other->events, (std::vector<std::size_t>{kChanged, kCrashed}));
    EXPECT_EQ(other->crashedUnit, nullptr);

    // With no delegate the next post has nobody to reach, so the other delegate's record stays at
    // two events.
    manager->setDelegate(nullptr);
    center->post(kAudioComponentRegistrationsChangedNotification);
    EXPECT_EQ(other->events.size(), 2u);
    manager->setDelegate(other);
    manager.reset();
    EXPECT_EQ(center->observerCount(), withOne - 2);
}

// The counter rises once per handler, with or without a unit, so a create call that never answered
// would leave it short.
TEST_F(VLAudioUnitManagerTest, EveryCreateAnswersAnUnknownName) {
    platform::CapturedLog log;
    int answered = 0;
    manager->createEffect("VLMoogLadder", [&](std::shared_ptr<AVAudioUnit> unit) {
        EXPECT_EQ(unit, nullptr) << "an empty effect list tries no framework effect";
        ++answered;
    });
    EXPECT_EQ(answered, 1);
    requestEffects();
    manager->createEffect("VLMoogLadder", [&](std::shared_ptr<AVAudioUnit> unit) {
        EXPECT_NE(unit, nullptr);
        ++answered;
    });
    EXPECT_EQ(answered, 2) << "a framework effect is answered before the call returns";
    // Instruments and MIDI processors were never requested, so both lists are empty here and the
    // handlers answer null before the calls return.
    manager->createInstrument("No Such Piano", [&](std::shared_ptr<AVAudioUnitMIDIInstrument> unit) {
        EXPECT_EQ(unit, nullptr);
        ++answered;
    });
    manager->createMIDIProcessor("No Such Processor", [&](std::shared_ptr<AVAudioUnit> unit) {
        EXPECT_EQ(unit, nullptr);
        ++answered;
    });
    EXPECT_EQ(answered, 4);
    EXPECT_TRUE(logged(log, "Error: Unable to find No Such Piano in availableInstruments."));
    EXPECT_TRUE(logged(log, "Error: Unable to find No Such Processor in availableMIDIProcessors."));
}

TEST(VLAudioUnitManagerQueries, CanLoadInProcessReadsBitFour) {
    struct Case {
        std::uint32_t flags;
        bool expected;
    };
    // Bit four is 1 << 4 = 0x10. 0x12 has bit one set too and stays true, while 0x02 has bit one
    // alone and is false, so the neighbouring bit plays no part.
    for (const Case c : {Case{0x10, true}, Case{0x12, true}, Case{0x02, false}, Case{0, false}}) {
        AudioComponentDescription d;
        d.componentFlags = c.flags;
        EXPECT_EQ(VLAudioUnitManager::canLoadInProcess(d), c.expected) << c.flags;
    }
}

} // namespace
