/*
 * Checks how a sample set turns a note and a velocity into a buffer. A key map is built from the
 * buffer list and a table of 128 note frequencies, either by nearest root or by note range, and
 * lookupSample then chooses by velocity among the buffers mapped to the note. The map reflects the
 * table it was built from, so a retuned table is followed by another build.
 */
#include "framework/core/Sampler/SamplerSampleSet.hpp"

#include <gtest/gtest.h>

using namespace VeloraCore;

namespace {

std::array<float, 128> equalTempered() {
    std::array<float, 128> f{};
    for (int n = 0; n < 128; ++n) {
        f[static_cast<std::size_t>(n)] = SamplerSampleSet::equalTemperedHz(n);
    }
    return f;
}

// Appends a buffer and returns a plain pointer for later comparison. The set keeps the buffer
// alive, so the pointer is good only as long as the set is.
MappedSampleBuffer* add(SamplerSampleSet& set, int root, int lo, int hi, int vmin, int vmax) {
    auto b = std::make_shared<MappedSampleBuffer>();
    b->noteNumber = root;
    b->minimumNoteNumber = lo;
    b->maximumNoteNumber = hi;
    b->minimumVelocity = vmin;
    b->maximumVelocity = vmax;
    set.sampleList.push_back(b);
    return b.get();
}

} // namespace

TEST(SamplerSampleSet, SimpleKeyMapPicksTheNearestRootInHertz) {
    SamplerSampleSet set;
    MappedSampleBuffer* c4 = add(set, 60, 0, 0, -1, -1);
    MappedSampleBuffer* e4 = add(set, 64, 0, 0, -1, -1);
    // Both note ranges are 0 to 0 here, yet notes up to 127 get a buffer: this builder goes by
    // root frequency and not by range.
    set.buildSimpleKeyMap(equalTempered());
    EXPECT_TRUE(set.isKeyMapValid);
    // D4 lies 32.0 Hz above C4 and 36.0 Hz below E4.
    ASSERT_EQ(set.keyMap[62].size(), 1u);
    EXPECT_EQ(set.keyMap[62][0], c4);
    // Note 63 at 311.1 Hz lies 49.5 Hz above C4 but only 18.5 Hz below E4.
    EXPECT_EQ(set.keyMap[63][0], e4);
    EXPECT_EQ(set.keyMap[0][0], c4);
    EXPECT_EQ(set.keyMap[127][0], e4);
}

TEST(SamplerSampleSet, SamplesWithTheSameRootAreSeparatedByVelocity) {
    SamplerSampleSet set;
    MappedSampleBuffer* soft = add(set, 60, 0, 0, 0, 63);
    MappedSampleBuffer* loud = add(set, 60, 0, 0, 64, 127);
    set.buildSimpleKeyMap(equalTempered());
    ASSERT_EQ(set.keyMap[60].size(), 2u);
    struct Case {
        unsigned velocity;
        MappedSampleBuffer* expected;
    };
    // With two buffers on the note the velocity decides, both limits included, so 63 and 64 fall
    // on different sides and 200 matches neither.
    const Case cases[] = {{0, soft}, {63, soft}, {64, loud}, {127, loud}, {200, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(set.lookupSample(60, c.velocity), c.expected) << "velocity " << c.velocity;
    }
}

TEST(SamplerSampleSet, ASingleSamplePlaysAtAnyVelocityAndUnboundedSamplesMatchAll) {
    SamplerSampleSet set;
    MappedSampleBuffer* only = add(set, 60, 50, 70, 10, 20);
    set.buildKeyMap(equalTempered());
    // Velocity 127 is outside 10 to 20, but a buffer that is alone on its note is chosen without
    // looking at velocity.
    EXPECT_EQ(set.lookupSample(60, 127), only);
    EXPECT_EQ(set.lookupSample(49, 15), nullptr) << "outside the note range";
    EXPECT_EQ(set.lookupSample(128, 15), nullptr) << "outside the MIDI range";

    SamplerSampleSet two;
    add(two, 60, 0, 127, 10, 20);
    // A minimum of -1 opens the buffer to any velocity and its maximum of 5 no longer counts, as
    // velocity 100 shows.
    MappedSampleBuffer* open = add(two, 60, 0, 127, -1, 5);
    two.buildKeyMap(equalTempered());
    EXPECT_EQ(two.lookupSample(60, 100), open);
}

TEST(SamplerSampleSet, KeyMapFromRangesFollowsTheNoteTable) {
    SamplerSampleSet set;
    MappedSampleBuffer* low = add(set, 48, 36, 59, -1, -1);
    MappedSampleBuffer* high = add(set, 72, 60, 84, -1, -1);
    auto table = equalTempered();
    set.buildKeyMap(table);
    EXPECT_EQ(set.keyMap[59][0], low);
    EXPECT_EQ(set.keyMap[60][0], high);
    EXPECT_TRUE(set.keyMap[35].empty());
    EXPECT_TRUE(set.keyMap[85].empty());
    // A retuned note lands where its frequency falls, not where its number does.
    table[59] = SamplerSampleSet::equalTemperedHz(70);
    set.buildKeyMap(table);
    // Note 59 now sounds at about 466.2 Hz, between note 60 at 261.6 Hz and note 84 at 1046.5 Hz,
    // so it falls in the high buffer's range.
    EXPECT_EQ(set.keyMap[59][0], high);
}
