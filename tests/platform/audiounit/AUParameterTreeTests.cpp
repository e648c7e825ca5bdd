#include "platform/audiounit/AUParameterTree.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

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
    EXPECT_EQ(p->stringFromValue(nullptr), "0.500");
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
    p->setValue(2.0f, tokenA);
    tree->removeParameterObserver(tokenB);
    tree->removeParameterObserver(999999); // unknown: ignored
    p->setValue(3.0f);
    EXPECT_EQ(a, (std::vector<AUValue>{1.0f, 3.0f}));
    EXPECT_EQ(b, (std::vector<AUValue>{1.0f, 2.0f}));
}

TEST(AUParameterTree, LookupByKeyFindsOnlyDirectChildParametersAndByAddressSearchesGroups) {
    auto top = gainParameter("top", 0);
    auto nested = gainParameter("nested", 7);
    auto group = AUParameterTree::createGroupWithIdentifier("group", "Group", {nested});
    auto tree = AUParameterTree::createTreeWithChildren({top, group});
    struct Case { const char* key; bool found; };
    const Case cases[] = {{"top", true}, {"group", false}, {"nested", false}, {"missing", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ((*tree)[c.key] != nullptr, c.found) << c.key;
    EXPECT_EQ((*tree)["top"], top);
    EXPECT_EQ(tree->parameterWithAddress(7), nested);
    EXPECT_EQ(tree->parameterWithAddress(8), nullptr);
    EXPECT_EQ(nested->keyPath(), "group.nested");
    EXPECT_EQ(tree->allParameters().size(), 2u);
}

TEST(AUParameterTree, ParametersKeepTheirDescriptionAndRangeAsThirtyTwoBitFloats) {
    auto p = AUParameterTree::createParameterWithIdentifier(
        "x", "Name", 5, 0.1f, 2.0f, AudioUnitParameterUnit::Hertz, std::string("Hz"),
        kAudioUnitParameterFlag_CanRamp, {"a", "b"}, {1, 2});
    EXPECT_EQ(p->identifier(), "x");
    EXPECT_EQ(p->displayName(), "Name");
    EXPECT_EQ(p->address(), 5u);
    EXPECT_EQ(p->minValue(), 0.1f);
    EXPECT_EQ(p->maxValue(), 2.0f);
    EXPECT_EQ(p->unit(), AudioUnitParameterUnit::Hertz);
    EXPECT_EQ(p->unitName(), "Hz");
    EXPECT_EQ(p->flags(), kAudioUnitParameterFlag_CanRamp);
    EXPECT_EQ(p->valueStrings().size(), 2u);
    EXPECT_EQ(p->dependentParameters().size(), 2u);
}

} // namespace
