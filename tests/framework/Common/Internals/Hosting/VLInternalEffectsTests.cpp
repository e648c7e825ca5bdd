/*
 * Makes the framework's own effects by name, without a manager's slots, and checks that each one
 * starts, renders finite samples and answers only to its exact name. The list of names is shared
 * and can be changed through the reference that internalAudioUnits returns.
 */
#include "framework/Common/Internals/Hosting/VLAudioUnitManager.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Listed framework effects whose nodes are not built yet; each node's issue removes its line.
const std::set<std::string> kNotBuiltYet = {};

class VLInternalEffectsTest : public testkit::NodeGraph {};

TEST_F(VLInternalEffectsTest, EveryListedEffectIsMadeStartedAndRendersAfterItsNodeIsDropped) {
    auto names = VLAudioUnitManager::internalAudioUnits();
    // A lower bound, so the list can grow without a change here.
    EXPECT_GE(names.size(), 53u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto unit = VLAudioUnitManager::createInternalEffect(name);
        // A name in this set has to give null, so an entry left behind after its effect is built
        // fails the test.
        if (kNotBuiltYet.contains(name)) {
            EXPECT_EQ(unit, nullptr);
            continue;
        }
        ASSERT_NE(unit, nullptr);
        EXPECT_FALSE(unit->auAudioUnit()->shouldBypassEffect()) << "started";
        // Only the unit is kept: it renders on its own from a source to the output.
        engine->stop();
        // A unit may already belong to an engine when it is handed out, so it is attached only if
        // it has none.
        if (!unit->engine()) engine->attach(unit);
        engine->connect(source->avAudioUnitOrNode(), unit, format());
        engine->connect(unit, engine->outputNode(), format());
        ASSERT_TRUE(engine->start());
        auto buffer = render(1024);
        for (AVAudioFrameCount f = 0; f < 1024; ++f)
            ASSERT_TRUE(std::isfinite(buffer->floatChannelData()[0][f]) &&
                        std::isfinite(buffer->floatChannelData()[1][f]));
        // The unit is taken off again, so the next effect starts from a graph without it.
        engine->stop();
        engine->detach(unit);
    }
}

TEST_F(VLInternalEffectsTest, NamesMatchWholeAndCaseSensitivelyWithOrWithoutTheLocalPrefix) {
    for (const char* name : {"VLMoogLadder", "Local VLMoogLadder"}) {
        SCOPED_TRACE(name);
        auto unit = VLAudioUnitManager::createInternalEffect(name);
        ASSERT_NE(unit, nullptr);
        AudioUnitParameterValue cutoff = 0, resonance = 0;
        ASSERT_EQ(unit->auAudioUnit()->getParameter(0, kAudioUnitScope_Global, 0, &cutoff), noErr);
        ASSERT_EQ(unit->auAudioUnit()->getParameter(1, kAudioUnitScope_Global, 0, &resonance), noErr);
        // Both spellings must give a unit with the same starting values, 1000 and 0.5.
        EXPECT_FLOAT_EQ(cutoff, 1000.0f);
        EXPECT_FLOAT_EQ(resonance, 0.5f);
    }
    // Wrong case, a trailing space, a missing prefix and an empty name each miss an exact match.
    for (const char* name : {"vlmoogladder", "VLMoogLadder ", "MoogLadder", ""})
        EXPECT_EQ(VLAudioUnitManager::createInternalEffect(name), nullptr) << name;
    EXPECT_NE(VLAudioUnitManager::createInternalEffect("VLPeakLimiter"), nullptr);
    EXPECT_NE(VLAudioUnitManager::createInternalEffect("VLCompressor"), nullptr);
}

TEST_F(VLInternalEffectsTest, EachManagerSortsTheList) {
    // Bound by reference, so the swap disorders the shared list itself and creating a manager has
    // to sort it in place.
    auto& names = VLAudioUnitManager::internalAudioUnits();
    std::swap(names.front(), names.back());
    auto manager = VLAudioUnitManager::create();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

} // namespace
