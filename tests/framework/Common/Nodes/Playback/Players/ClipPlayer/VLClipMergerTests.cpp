/*
 * Tests clips from their bare comparisons up to a sequence over real WAV files, with the merger in
 * between. Merging puts a new clip into a list, asks a delegate for a replacement for each piece
 * left of a partly covered clip, and tells it about clips that are wholly covered. The recording
 * delegate notes both, so a test can compare the requests, their order and the resulting list.
 * Invalid or overlapping input is refused, and the list that was there before stays as it was.
 */
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipMerger.hpp"
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLFileClip.hpp"
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLFileClipSequence.hpp"
#include "ClipFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using cliptest::clip;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fields follow the order of clip(): time, duration, offset. The defaulted comparison is exact,
// with no tolerance for rounding.
struct Span {
    double time, duration, offset;
    bool operator==(const Span&) const = default;
};

// Reduces clips to their values, because comparing the shared pointers would compare identity
// instead.
std::vector<Span> spans(const std::vector<std::shared_ptr<VLClip>>& clips) {
    std::vector<Span> out;
    for (const auto& c : clips) out.push_back({c->time(), c->duration(), c->offset()});
    return out;
}

// A delegate that builds value clips (optionally spoiled) and records what it is told.
struct RecordingDelegate : ClipMergeDelegate {
    // Notes the request before deciding on the answer, so asked also holds those that are then
    // refused or spoiled.
    std::shared_ptr<VLClip> newClip(const std::shared_ptr<VLClip>&, double time, double offset,
                                    double duration) override {
        asked.push_back({time, duration, offset});
        if (returnNone) return nullptr;
        // nextafter moves the duration by the smallest step a double has, about 4.4e-16 for 2, so
        // even that difference must be rejected by the merger.
        return clip(time, spoil ? std::nextafter(duration, 1e9) : duration, offset);
    }
    void clipWillBeRemoved(const std::shared_ptr<VLClip>& c) override { removed.push_back(c); }
    std::vector<Span> asked;
    std::vector<std::shared_ptr<VLClip>> removed;
    bool spoil = false;
    bool returnNone = false;
};

class VLClipMergerTest : public playertest::PlayerGraph {};

} // namespace

TEST(VLClipTest, ValidityEndTimeAndOverlapFollowTheirComparisons) {
    struct Case { const char* name; double time, offset, duration; bool valid; };
    // NaN fails every ordered comparison, so validity has to rest on comparisons that must hold,
    // not on ones that must fail.
    const Case validity[] = {
        {"plain", 0, 0, 0.5, true},         {"no duration", 0, 0, 0, false},
        {"before zero", -0.001, 0, 1, false}, {"negative offset", 0, -0.001, 1, false},
        {"NaN time", kNaN, 0, 1, false},     {"NaN duration", 0, 0, kNaN, false},
    };
    for (const auto& c : validity)
        EXPECT_EQ(cliptest::ValueClip(c.time, c.offset, c.duration).isValid(), c.valid) << c.name;
    EXPECT_DOUBLE_EQ(cliptest::ValueClip(2, 0, 1.5).endTime(), 3.5);

    struct Pair { const char* name; double t1, d1, t2, d2; bool overlap; };
    // Spans are half open: 1 to 3 and 3 to 4 share no time, while a start of 2.999 does overlap.
    // An empty clip does not overlap even itself. Both directions are checked because the relation
    // has to be symmetric.
    const Pair pairs[] = {
        {"touching", 1, 2, 3, 1, false}, {"just inside", 1, 2, 2.999, 1.001, true},
        {"itself", 1, 2, 1, 2, true},    {"empty with itself", 1, 0, 1, 0, false},
    };
    for (const auto& p : pairs) {
        cliptest::ValueClip a(p.t1, 0, p.d1), b(p.t2, 0, p.d2);
        EXPECT_EQ(a.overlaps(b), p.overlap) << p.name;
        EXPECT_EQ(b.overlaps(a), p.overlap) << p.name;
    }
}

TEST_F(VLClipMergerTest, FileClipsTakeTheWholeFileForDurationZeroAndRefuseMissingOrUnreadableFiles) {
    auto file = wav("two.wav", 1000, 1, 2250, numbered);
    // A duration of 0 given to create means the whole file, 2250 frames / 1000 Hz = 2.25 s, and
    // the offset of 0.5 is not subtracted. Given to setDuration, 0 is stored as it is and makes
    // the clip invalid.
    auto whole = VLFileClip::create(file, 1, 0.5, 0);
    EXPECT_DOUBLE_EQ(whole->duration(), 2.25);
    whole->setDuration(0);
    EXPECT_EQ(whole->duration(), 0.0);
    EXPECT_FALSE(whole->isValid());

    auto fromUrl = VLFileClip::fromURL(folder / "two.wav");
    ASSERT_TRUE(fromUrl);
    EXPECT_EQ(fromUrl->time(), 0.0);
    EXPECT_EQ(fromUrl->offset(), 0.0);
    EXPECT_DOUBLE_EQ(fromUrl->duration(), 2.25);

    platform::CapturedLog log;
    EXPECT_FALSE(VLFileClip::fromURL(folder / "missing.wav"));
    // A missing file is refused silently, while one that exists but cannot be read leaves a log
    // message.
    EXPECT_TRUE(log.messages().empty());
    {
        // The inner scope closes the stream, so the text is on disk before the file is opened as
        // audio.
        std::ofstream junk(folder / "junk.wav");
        junk << "not audio at all";
    }
    EXPECT_FALSE(VLFileClip::fromURL(folder / "junk.wav"));
    EXPECT_FALSE(log.messages().empty());
}

TEST(VLClipMergerValidation, SortsStablyAndReportsTheFirstProblemInTimeOrder) {
    // An empty list is a valid one: the result holds an empty vector, not an error.
    EXPECT_TRUE(VLClipMerger::validateClips(std::vector<std::shared_ptr<VLClip>>{})->empty());
    auto sorted = VLClipMerger::validateClips(std::vector{clip(2, 1), clip(0, 2)});
    ASSERT_TRUE(sorted);
    EXPECT_EQ(spans(*sorted), (std::vector<Span>{{0, 2, 0}, {2, 1, 0}}));

    struct Case { const char* name; std::vector<std::shared_ptr<VLClip>> clips; ClipMergeError error; };
    // Problems count in time order, not list order. In the third case the sorted times are 0, 1
    // and 5, so the overlap at 1 comes before the empty clip at 5. In the fourth they are 0, 0.5
    // and 1, so the empty clip at 0.5 comes first.
    const Case cases[] = {
        {"overlap", {clip(0, 2), clip(1, 2)}, ClipMergeError::clipsOverlap},
        {"empty clip", {clip(0, 1), clip(3, 0)}, ClipMergeError::clipInvalid},
        {"overlap met first", {clip(5, 0), clip(0, 2), clip(1, 2)}, ClipMergeError::clipsOverlap},
        {"invalid met first", {clip(0, 2), clip(1, 2), clip(0.5, 0)}, ClipMergeError::clipInvalid},
    };
    for (const auto& c : cases) {
        auto result = VLClipMerger::validateClips(c.clips);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
}

TEST(VLClipMergerMerge, NewClipWinsAndPartlyCoveredClipsAreCutByTheDelegate) {
    struct Case {
        const char* name;
        std::shared_ptr<VLClip> added;
        std::shared_ptr<VLClip> existing;
        std::vector<Span> asked;
        std::vector<Span> result;
        std::size_t removed;
    };
    // A remaining tail skips the part of the file that was covered. For "inside", the old clip
    // spans 0 to 4 at offset 10 and the new one ends at 2, so the tail starts at 2, lasts 4 - 2 =
    // 2 and has offset 10 + 2 = 12. It is asked for before the head, which keeps offset 10. For
    // "over the head", the cut is 1 s into the clip, so 5 becomes 6.
    const Case cases[] = {
        {"into nothing", clip(0, 4, 10), nullptr, {}, {{0, 4, 10}}, 0},
        {"inside", clip(1, 1), clip(0, 4, 10), {{2, 2, 12}, {0, 1, 10}}, {{0, 1, 10}, {1, 1, 0}, {2, 2, 12}}, 0},
        {"covering", clip(0, 4), clip(1, 2), {}, {{0, 4, 0}}, 1},
        {"identical", clip(1, 2), clip(1, 2), {}, {{1, 2, 0}}, 1},
        {"over the tail", clip(2, 3), clip(0, 4, 10), {{0, 2, 10}}, {{0, 2, 10}, {2, 3, 0}}, 0},
        {"over the head", clip(0, 2), clip(1, 3, 5), {{2, 2, 6}}, {{0, 2, 0}, {2, 2, 6}}, 0},
        {"touching", clip(4, 1), clip(0, 4), {}, {{0, 4, 0}, {4, 1, 0}}, 0},
    };
    for (const auto& c : cases) {
        // The merger holds its delegate weakly, so this local pointer is what keeps it alive
        // through the merge.
        auto delegate = std::make_shared<RecordingDelegate>();
        VLClipMerger merger;
        merger.setMergeDelegate(delegate);
        std::vector<std::shared_ptr<VLClip>> list;
        if (c.existing) list.push_back(c.existing);
        const auto merged = merger.merge(c.added, list);
        EXPECT_EQ(delegate->asked, c.asked) << c.name;
        EXPECT_EQ(spans(merged), c.result) << c.name;
        ASSERT_EQ(delegate->removed.size(), c.removed) << c.name;
        if (c.removed) {
            EXPECT_EQ(delegate->removed[0], c.existing) << c.name;
        }
    }
}

TEST(VLClipMergerMerge, MissingBadOrGoneDelegatesDropThePieceWithALogLine) {
    VLSettings::setEnableLogging(true);
    const auto existing = clip(0, 4, 10);
    auto countLogged = [](const platform::CapturedLog& log, const std::string& text) {
        std::size_t n = 0;
        // Adds 1 for each message that contains the text, however often it occurs inside that
        // message.
        for (const auto& m : log.messages()) n += m.find(text) != std::string::npos;
        return n;
    };
    {
        platform::CapturedLog log;
        VLClipMerger merger;
        // The new clip lies inside the old one and leaves two pieces. Without a delegate both are
        // lost, hence two log lines and the new clip alone in the result.
        EXPECT_EQ(spans(merger.merge(clip(1, 1), {existing})), (std::vector<Span>{{1, 1, 0}}));
        EXPECT_EQ(countLogged(log, "No mergeDelegate"), 2u);
    }
    {
        platform::CapturedLog log;
        VLClipMerger merger;
        merger.setMergeDelegate(std::make_shared<RecordingDelegate>()); // held weakly: already gone
        EXPECT_FALSE(merger.mergeDelegate());
        merger.merge(clip(2, 3), {existing});
        EXPECT_EQ(countLogged(log, "No mergeDelegate"), 1u);
    }
    // The first round returns no clip, the second one whose duration is slightly off. Either way
    // the remaining piece is dropped and one clip is left.
    for (const bool none : {true, false}) {
        platform::CapturedLog log;
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->returnNone = none;
        delegate->spoil = !none;
        VLClipMerger merger;
        merger.setMergeDelegate(delegate);
        EXPECT_EQ(merger.merge(clip(2, 3), {existing}).size(), 1u);
        EXPECT_EQ(countLogged(log, none ? " No clip returned from mergeDelegate"
                                        : "mergeDelegate not setting correct values, existing clip was removed"),
                  1u);
    }
    platform::CapturedLog log;
    VLClipMerger merger;
    // The added clip has no duration, so it is refused before the list is sorted or changed.
    // Comparing the vectors compares pointers, so the same clip objects must come back in the same
    // order.
    const std::vector<std::shared_ptr<VLClip>> unsorted{clip(5, 1), clip(0, 1)};
    EXPECT_EQ(merger.merge(clip(1, 0), unsorted), unsorted);
    EXPECT_EQ(countLogged(log, "AudioSequence.add - clip invalid"), 1u);
}

TEST_F(VLClipMergerTest, SequenceKeepsFileClipsSortedAndKeepsItsListOnARefusal) {
    auto a = wav("a.wav", 1000, 1, 4000, numbered);
    auto b = wav("b.wav", 1000, 1, 4000, numbered);
    auto sequence = VLFileClipSequence::create({VLFileClip::create(a, 0, 0, 4)});
    ASSERT_EQ(sequence->clips().size(), 1u);
    // Adding 1 to 2 cuts the clip of 0 to 4 into 0 to 1 and 2 to 4, so one clip becomes three. The
    // last piece reads file a from offset 2.
    sequence->add(VLFileClip::create(b, 1, 0, 1));
    ASSERT_EQ(sequence->clips().size(), 3u);
    const std::vector<std::pair<double, VLAudioFile*>> expected{{0, a.get()}, {1, b.get()}, {2, a.get()}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sequence->clips()[i]->time(), expected[i].first);
        EXPECT_EQ(sequence->clips()[i]->audioFile().get(), expected[i].second);
    }
    EXPECT_EQ(sequence->clips()[2]->offset(), 2.0);

    platform::CapturedLog log;
    // The copy holds the same pointers, so a refusal must leave the very same clips in place, not
    // equal replacements.
    const auto before = sequence->clips();
    sequence->setClips({VLFileClip::create(a, 0, 0, 2), VLFileClip::create(b, 1, 0, 2)});
    EXPECT_EQ(sequence->clips(), before);
    EXPECT_TRUE(logged(log, "ClipMergeError"));
    sequence->add(VLFileClip::create(a, -1, 0, 1));
    EXPECT_EQ(sequence->clips(), before);

    // Creating a sequence from overlapping clips still yields a sequence, but an empty one.
    EXPECT_TRUE(VLFileClipSequence::create({VLFileClip::create(a, 0, 0, 2), VLFileClip::create(b, 1, 0, 2)})
                    ->clips()
                    .empty());
}
