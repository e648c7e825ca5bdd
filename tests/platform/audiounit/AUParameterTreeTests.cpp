/*
 * Tests the parameter tree: how a value set on a parameter reaches observers on the groups and
 * tree above it, and where a read gets its value from. A set goes first to the nearest implementor
 * observer and then to the token observers from the nearest group up, while a read asks the tree's
 * value provider if there is one and otherwise returns the stored value. Further cases cover
 * string conversion, lookup by key and address, parameters that outlive their tree, and the cost
 * of a set on the render thread. Parameters are created first, then groups, then the tree that
 * holds them.
 */
#include "platform/audiounit/AUParameterTree.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/RenderCallCounter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The range is 0 to 2 in linear gain, with no unit name, value strings or dependent parameters, so
// tests vary just the identifier and the address.
std::shared_ptr<AUParameter> gainParameter(const char* id, AUParameterAddress address) {
    return AUParameterTree::createParameterWithIdentifier(id, "Gain", address, 0.0f, 2.0f,
                                                          AudioUnitParameterUnit::LinearGain, std::nullopt,
                                                          kAudioUnitParameterFlag_IsReadable, {}, {});
}

TEST(AUParameterTree, SettingAValueCallsTheImplementorObserverAtOnceAndReadingAsksTheProvider) {
    auto left = gainParameter("leftGain", 0);
    auto right = gainParameter("rightGain", 1);
    auto tree = AUParameterTree::createTreeWithChildren({left, right});
    std::vector<std::pair<AUParameterAddress, AUValue>> seen;
    tree->setImplementorValueObserver([&](AUParameter& p, AUValue v) { seen.emplace_back(p.address(), v); });
    right->setValue(1.5f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(AUParameterAddress{1}, 1.5f));
    EXPECT_EQ(right->value(), 1.5f); // no provider: the stored value
    // Once set, the provider decides what is read: the right parameter gives 0.75 although 1.5 is
    // stored.
    tree->setImplementorValueProvider([](AUParameter& p) { return p.address() == 0 ? 0.25f : 0.75f; });
    EXPECT_EQ(left->value(), 0.25f);
    EXPECT_EQ(right->value(), 0.75f);
}

TEST(AUParameterTree, StringFromValueUsesTheCallbackOrThreeDecimals) {
    auto p = gainParameter("g", 0);
    auto tree = AUParameterTree::createTreeWithChildren({p});
    p->setValue(0.5f);
    const AUValue given = 1.25f;
    EXPECT_EQ(p->stringFromValue(&given), "1.250");
    // Null stands for the parameter's current value, here the stored 0.5.
    EXPECT_EQ(p->stringFromValue(nullptr), "0.500");
    // The callback receives the null itself and not the current value filled in, so it has to
    // handle that case.
    tree->setImplementorStringFromValueCallback(
        [](AUParameter&, const AUValue* v) { return v ? std::string("given") : std::string("current"); });
    EXPECT_EQ(p->stringFromValue(&given), "given");
    EXPECT_EQ(p->stringFromValue(nullptr), "current");
}

TEST(AUParameterTree, TokenObserversHearChangesExceptTheOriginatorAndStopWhenRemoved) {
    auto p = gainParameter("g", 3);
    auto tree = AUParameterTree::createTreeWithChildren({p});
    std::vector<AUValue> a;
    std::vector<AUValue> b;
    const auto tokenA = tree->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue v) { a.push_back(v); });
    const auto tokenB = tree->tokenByAddingParameterObserver([&](AUParameterAddress address, AUValue v) {
        EXPECT_EQ(address, 3u);
        b.push_back(v);
    });
    p->setValue(1.0f);
    // Passing a token names the originator, which is then skipped: observer A does not hear 2.0,
    // but B does.
    p->setValue(2.0f, tokenA);
    tree->removeParameterObserver(tokenB);
    tree->removeParameterObserver(999999); // unknown: ignored
    // The value lies above the maximum of 2 and still reaches the observer as 3.0, so a caller
    // that needs the range kept must limit the value itself.
    p->setValue(3.0f);
    EXPECT_EQ(a, (std::vector<AUValue>{1.0f, 3.0f}));
    EXPECT_EQ(b, (std::vector<AUValue>{1.0f, 2.0f}));
}

TEST(AUParameterTree, ObserversOfGroupsAboveANestedParameterHearItsChangesInOrderFromTheNodeUp) {
    auto p = gainParameter("g", 4);
    auto inner = AUParameterTree::createGroupWithIdentifier("inner", "Inner", {p});
    auto outer = AUParameterTree::createGroupWithIdentifier("outer", "Outer", {inner});
    auto tree = AUParameterTree::createTreeWithChildren({outer});
    std::vector<std::string> heard;
    // The nearest implementor observer wins over the tree's; the token observers of every
    // group above hear the change after it, the nearest first.
    tree->setImplementorValueObserver([&](AUParameter&, AUValue) { heard.push_back("tree observer"); });
    outer->setImplementorValueObserver([&](AUParameter&, AUValue) { heard.push_back("outer observer"); });
    tree->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue) { heard.push_back("tree token"); });
    const auto innerToken =
        inner->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue) { heard.push_back("inner token"); });
    p->setValue(0.5f);
    EXPECT_EQ(heard, (std::vector<std::string>{"outer observer", "inner token", "tree token"}));
    heard.clear();
    inner->removeParameterObserver(innerToken);
    // An empty function removes the observer, and the search for the nearest one then goes on up
    // to the tree's.
    outer->setImplementorValueObserver({});
    p->setValue(0.75f);
    EXPECT_EQ(heard, (std::vector<std::string>{"tree observer", "tree token"}));
}

TEST(AUParameterTree, AParameterThatOutlivesItsTreeSetsAndReadsItsOwnValueAlone) {
    auto p = gainParameter("g", 0);
    int observed = 0;
    {
        auto group = AUParameterTree::createGroupWithIdentifier("group", "Group", {p});
        auto tree = AUParameterTree::createTreeWithChildren({group});
        tree->setImplementorValueObserver([&](AUParameter&, AUValue) { ++observed; });
        tree->setImplementorValueProvider([](AUParameter&) { return 9.0f; });
        tree->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue) { ++observed; });
        p->setValue(1.0f);
        // One call from the implementor observer and one from the token observer.
        EXPECT_EQ(observed, 2);
        EXPECT_EQ(p->value(), 9.0f);
    }
    // The group and the tree ended with the block, and the parameter, still held here, must no
    // longer refer to them.
    EXPECT_EQ(p->parent(), nullptr);
    p->setValue(1.5f);
    EXPECT_EQ(observed, 2) << "the gone tree's observers are not reached";
    EXPECT_EQ(p->value(), 1.5f) << "no provider any more: the stored value";
    // The path shrinks from "group.g" to the parameter's own identifier once the group is gone.
    EXPECT_EQ(p->keyPath(), "g");
}

TEST(AUParameterTree, ASetOnTheRenderThreadTakesNoLockAndAllocatesNothingWhileOnlyAnotherTreeIsObserved) {
    auto watched = gainParameter("watched", 0);
    auto watchedTree = AUParameterTree::createTreeWithChildren({watched});
    int heard = 0;
    // This observer sits on a tree unrelated to the one set below. Its presence alone must not
    // make sets elsewhere take a lock.
    watchedTree->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue) { ++heard; });
    auto automated = gainParameter("automated", 1);
    auto group = AUParameterTree::createGroupWithIdentifier("group", "Group", {automated});
    auto tree = AUParameterTree::createTreeWithChildren({group});
    AUValue applied = 0;
    tree->setImplementorValueObserver([&](AUParameter&, AUValue v) { applied = v; });
    const testkit::RenderAllocationWatch allocations;
    const testkit::RenderCallWatch calls;
    {
        // Just the sets run inside the scope; the checks come after it, off the render thread.
        platform::RenderThreadScope render;
        for (int i = 0; i < 100; ++i) automated->setValue(0.01f * static_cast<float>(i));
    }
    // The exact comparison holds because it repeats the same float product as the last pass, where
    // i is 99.
    EXPECT_EQ(applied, 0.01f * 99.0f);
    EXPECT_EQ(allocations.allocations(), 0u);
    // Lock counts mean something only where the calls are counted, so elsewhere the check is left
    // out.
    if (testkit::renderCallsCounted()) {
        EXPECT_EQ(calls.locks(), 0u);
    }
    // Shows that the other tree's observer was live all along, so the test did not pass for want
    // of one.
    watched->setValue(1.0f);
    EXPECT_EQ(heard, 1);
}

TEST(AUParameterTree, LookupByKeyFindsOnlyDirectChildParametersAndByAddressSearchesGroups) {
    auto top = gainParameter("top", 0);
    auto nested = gainParameter("nested", 7);
    auto group = AUParameterTree::createGroupWithIdentifier("group", "Group", {nested});
    auto tree = AUParameterTree::createTreeWithChildren({top, group});
    struct Case { const char* key; bool found; };
    // "group" is a direct child but not a parameter, and "nested" is a parameter but not a direct
    // child, so both give null.
    const Case cases[] = {{"top", true}, {"group", false}, {"nested", false}, {"missing", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ((*tree)[c.key] != nullptr, c.found) << c.key;
    EXPECT_EQ((*tree)["top"], top);
    EXPECT_EQ(tree->parameterWithAddress(7), nested);
    EXPECT_EQ(tree->parameterWithAddress(8), nullptr);
    // The path joins identifiers with dots from the outermost group down, and the tree itself adds
    // no part.
    EXPECT_EQ(nested->keyPath(), "group.nested");
    // Counts the nested parameter and leaves out the group.
    EXPECT_EQ(tree->allParameters().size(), 2u);
}

TEST(AUParameterTree, ParametersKeepTheirDescriptionAndRangeAsThirtyTwoBitFloats) {
    auto p = AUParameterTree::createParameterWithIdentifier(
        "x", "Name", 5, 0.1f, 2.0f, AudioUnitParameterUnit::Hertz, std::string("Hz"),
        kAudioUnitParameterFlag_CanRamp, {"a", "b"}, {1, 2});
    EXPECT_EQ(p->identifier(), "x");
    EXPECT_EQ(p->displayName(), "Name");
    EXPECT_EQ(p->address(), 5u);
    // 0.1 has no exact binary form, and 0.1f differs from the double 0.1, so the check uses the
    // float that was passed in.
    EXPECT_EQ(p->minValue(), 0.1f);
    EXPECT_EQ(p->maxValue(), 2.0f);
    EXPECT_EQ(p->unit(), AudioUnitParameterUnit::Hertz);
    EXPECT_EQ(p->unitName(), "Hz");
    EXPECT_EQ(p->flags(), kAudioUnitParameterFlag_CanRamp);
    EXPECT_EQ(p->valueStrings().size(), 2u);
    EXPECT_EQ(p->dependentParameters().size(), 2u);
}

} // namespace
