/*
 * Checks how VLMIDITrackView lays out a track's notes and plays them back. populateViewNotes()
 * builds the note container first; play() then starts a cursor timer that moves the cursor to the
 * right edge, after which a scroll timer moves the notes instead. A virtual clock drives the
 * timers, and some steps are called directly.
 */
#include "framework/Common/MIDI/VLMIDITrackView.hpp"

#include "framework/Common/MIDI/MIDIFile/MIDIFileTestSupport.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace midifiletest;

// A format-0 file at 120 BPM: note 60 on beat 0 and note 72 on beat 4, each one beat long.
VLMIDIFile twoNotes() {
    // The delta 0x8B 0x20 is 11 * 128 + 32 = 1440 ticks, which takes the second note from the
    // first one's end at 480 to tick 1920, beat 4.
    return singleTrack({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                        0x8B, 0x20, 0x90, 72, 100, 0x83, 0x60, 0x80, 72, 0, 0x00, 0xFF, 0x2F, 0x00});
}

TEST(VLMIDITrackView, DrawsNotesByTimeAcrossAndPitchUpward) {
    auto view = VLMIDITrackView::create(CGRect(0, 0, 300, 130), twoNotes(), 0);
    EXPECT_EQ(view->borderWidth(), 0);
    EXPECT_TRUE(view->clipsToBounds());
    view->populateViewNotes();
    ASSERT_TRUE(view->collectiveNoteView);
    const auto& notes = view->collectiveNoteView->subviews();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0]->frame().origin.y, 120) << "the lowest note at the bottom";
    EXPECT_DOUBLE_EQ(notes[0]->frame().size.height, 10);
    EXPECT_DOUBLE_EQ(notes[0]->frame().size.width, 10000.0 / 480) << "one beat";
    EXPECT_DOUBLE_EQ(notes[1]->frame().origin.y, 0);
    EXPECT_DOUBLE_EQ(notes[1]->frame().origin.x, 10000.0 * 4 / 480);
    EXPECT_EQ(notes[1]->backgroundColor(), view->highlightedColor());

    view->populateViewNotes();
    EXPECT_EQ(view->subviews().size(), 1u) << "a new container replaces the old one";
    EXPECT_NEAR(view->stepInterval(), 0.024, 1e-12);
}

TEST(VLMIDITrackView, RunsTheCursorToTheEdgeThenScrollsUntilTheTrackHasPassed) {
    VirtualClock clock;
    auto view = VLMIDITrackView::create(CGRect(0, 0, 300, 130), twoNotes(), 0);
    view->populateViewNotes();
    view->play();
    ASSERT_TRUE(view->cursorTimer && view->cursorTimer->isValid());
    // Kept because the second play() puts a new timer in the view's field.
    const auto first = view->cursorTimer;
    view->play();
    EXPECT_FALSE(first->isValid()) << "a second play stops the first run's timer";

    // The clock stands still here, so only these direct calls move the cursor, one point each.
    for (int step = 0; step < 297; ++step) view->updateCursor();
    EXPECT_DOUBLE_EQ(view->playbackCursorView->frame().origin.x, 297);
    EXPECT_TRUE(view->playbackCursorView->superview());
    view->updateCursor();
    EXPECT_FALSE(view->playbackCursorView->superview()) << "the 298th step hands over to scrolling";
    EXPECT_FALSE(view->cursorTimer->isValid());
    ASSERT_TRUE(view->scrollTimer && view->scrollTimer->isValid());

    // Ten intervals plus a small margin, so that rounding cannot lose the tenth tick.
    clock.advance(0.024 * 10 + 0.001);
    EXPECT_DOUBLE_EQ(view->noteGroupPosition, -10) << "one point per tick of the scroll timer";
    // The loop's second condition bounds it at twice this width, so a timer that never stops fails
    // the test instead of hanging it. Steps are whole points, hence the ceiling: a strip 104.2
    // wide would stop at -105.
    const double width = view->collectiveNoteView->frame().size.width;
    while (view->scrollTimer->isValid() && view->noteGroupPosition > -2 * width) view->scrollNotes();
    EXPECT_FALSE(view->scrollTimer->isValid()) << "it stops once the track's end has passed";
    EXPECT_DOUBLE_EQ(view->noteGroupPosition, -std::ceil(width)) << "the first step with the whole strip out of sight";
}

TEST(VLMIDITrackView, TimersDoNotKeepTheViewAlive) {
    VirtualClock clock;
    std::weak_ptr<VLMIDITrackView> weak;
    std::shared_ptr<Timer> timer;
    {
        auto view = VLMIDITrackView::create(CGRect(0, 0, 300, 130), twoNotes(), 0);
        view->populateViewNotes();
        view->play();
        // This extra owner lets the timer be examined after the view is gone.
        timer = view->cursorTimer;
        weak = view;
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(timer->isValid());
    // Passes four intervals of 0.024 s, when a callback still scheduled would run without its
    // view.
    clock.advance(0.1);
}

} // namespace
