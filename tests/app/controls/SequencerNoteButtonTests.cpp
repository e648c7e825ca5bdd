/*
 * Checks a two-state button that flips its value on a touch, reports the new value and shows it as
 * a background colour. A value set from code changes neither the background nor the reports; those
 * follow from touches.
 */
#include "KitTestSupport.hpp"

#include "app/controls/SequencerNoteButton.hpp"

#include "platform/uikit/NSCoder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::shared_ptr<SequencerNoteButton> makeNoteButton() {
    // Red differs from the on and off colours, so a test can tell an untouched background from a
    // drawn state.
    return UIView::fromArchive<SequencerNoteButton>(NSCoder{{"frame", CGRect(0, 0, 40, 30)},
                                                            {"userInteractionEnabled", true},
                                                            {"backgroundColor", UIColor::red()}});
}

bool showsOn(const UIView& v) { return kit_test::sameColor(v.backgroundColor(), 0.372549, 0.372549, 0.392157); }
bool showsOff(const UIView& v) { return kit_test::sameColor(v.backgroundColor(), 0.215686, 0.215686, 0.235294); }

} // namespace

TEST(SequencerNoteButton, KeepsTheArchivedBackgroundUntilTheFirstTouchThenShowsTheState) {
    auto note = makeNoteButton();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->layer().cornerRadius(), 2);
    EXPECT_TRUE(kit_test::sameColor(note->layer().borderColor(), 0.094118, 0.094118, 0.094118));
    note->setValue(1);
    EXPECT_EQ(note->backgroundColor(), UIColor::red());
    kit_test::Stage stage(note, CGRect(0, 0, 100, 100));
    std::vector<double> reported;
    note->setCallback([&](double v) { reported.push_back(v); });
    stage.inject.tap({20, 15});
    // The value was 1, so the first touch turns the note off and the second turns it on.
    EXPECT_TRUE(showsOff(*note));
    stage.inject.tap({20, 15});
    EXPECT_TRUE(showsOn(*note));
    EXPECT_EQ(reported, (std::vector<double>{0, 1}));
}

TEST(SequencerNoteButton, ANegativeValueCountsAsOffAndTwoTouchesFlipTwice) {
    auto note = makeNoteButton();
    kit_test::Stage stage(note, CGRect(0, 0, 100, 100));
    std::vector<double> reported;
    note->setCallback([&](double v) { reported.push_back(v); });
    note->setValue(-1);
    // Both touches of the event count: the first takes -1, read as off, to 1, and the second takes
    // 1 to 0.
    stage.beginTogether(*note, {{5, 5}, {30, 20}});
    EXPECT_EQ(reported, (std::vector<double>{1, 0}));
    EXPECT_TRUE(showsOff(*note));
}
