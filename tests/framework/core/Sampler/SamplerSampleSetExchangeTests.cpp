/*
 * Checks how sample sets pass from the side that publishes them to the render side that adopts
 * them. publish leaves a set waiting, and adopt runs the given callback while the old set is still
 * current and then makes the new one current. The displaced set stays allocated until
 * collectRetired, so adopting does not free it.
 */
#include "framework/core/Sampler/SamplerSampleSetExchange.hpp"

#include <gtest/gtest.h>

using namespace VeloraCore;

namespace {

std::unique_ptr<SamplerSampleSet> setWith(std::size_t samples) {
    auto set = std::make_unique<SamplerSampleSet>();
    for (std::size_t i = 0; i < samples; ++i) {
        set->sampleList.push_back(std::make_shared<MappedSampleBuffer>());
    }
    return set;
}

} // namespace

TEST(SamplerSampleSetExchange, TheLatestPublishedSetWinsAndTheSwitchRunsFirst) {
    SamplerSampleSetExchange exchange;
    EXPECT_TRUE(exchange.current().sampleList.empty());
    int switches = 0;
    // Nothing is waiting, so the callback must not run; the count of 1 further down depends on
    // this.
    EXPECT_FALSE(exchange.adopt([&] { ++switches; }));
    exchange.publish(setWith(1));
    exchange.publish(setWith(2)); // replaces the one never taken up
    EXPECT_TRUE(exchange.adopt([&] {
        ++switches;
        EXPECT_TRUE(exchange.current().sampleList.empty()) << "called while the old set is in force";
    }));
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(exchange.current().sampleList.size(), 2u);
}

TEST(SamplerSampleSetExchange, ASetLeftByTheRenderSideIsFreedOnlyWhenCollected) {
    SamplerSampleSetExchange exchange;
    auto first = setWith(3);
    // The set holds the only shared reference to its buffers, so this pointer expires when the set
    // is destroyed.
    std::weak_ptr<MappedSampleBuffer> watched = first->sampleList[0];
    SamplerSampleSet* raw = first.get();
    exchange.publish(std::move(first));
    ASSERT_TRUE(exchange.adopt([] {}));
    // Equal addresses show that the published object itself is put in force, not a copy.
    EXPECT_EQ(&exchange.current(), raw);
    exchange.publish(setWith(4));
    EXPECT_TRUE(exchange.adopt([] {}));
    EXPECT_EQ(exchange.current().sampleList.size(), 4u);
    EXPECT_FALSE(watched.expired()) << "the render side only hands the set back";
    exchange.collectRetired();
    EXPECT_TRUE(watched.expired());
}
