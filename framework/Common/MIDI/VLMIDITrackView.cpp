/*
 * Lays the notes out once as child views of a wide container, then animates by moving views one
 * point per timer tick. The order is create, populateViewNotes, play: without the container play
 * returns at once. First the cursor timer moves the cursor to the right edge, then updateCursor
 * swaps it for the scroll timer, which pulls the container left. Both timers take their interval
 * from the note map's tempo.
 */
#include "framework/Common/MIDI/VLMIDITrackView.hpp"

std::shared_ptr<VLMIDITrackView> VLMIDITrackView::create(const CGRect& frame, VLMIDIFile midiFile, int trackNumber) {
    auto view = UIView::create<VLMIDITrackView>(frame);
    view->midiTrackNoteMap = std::make_shared<VLMIDIFileTrackNoteMap>(std::move(midiFile), trackNumber);
    return view;
}

VLMIDITrackView::~VLMIDITrackView() { stopTimers(); }

void VLMIDITrackView::initWithFrame(const CGRect& frame) {
    VLButton::initWithFrame(frame);
    setBorderWidth(0);
    // The container is usually wider than the view, so without clipping its notes would draw
    // outside.
    setClipsToBounds(true);
}

void VLMIDITrackView::stopTimers() {
    if (cursorTimer) cursorTimer->invalidate();
    if (scrollTimer) scrollTimer->invalidate();
}

void VLMIDITrackView::populateViewNotes() {
    if (!midiTrackNoteMap) return;
    const CGFloat height = frame().size.height;
    const double range = midiTrackNoteMap->noteRange();
    // One row per note number in the range. With height 100, range 10 and lowest note 60, rows are
    // 10 high: note 60 gets y = 100 - 10 - 0 = 90, the bottom row, and note 69 gets y = 0, the
    // top.
    const double noteHeight = height / range;
    const int lowest = midiTrackNoteMap->loNote();
    if (collectiveNoteView) collectiveNoteView->removeFromSuperview();
    collectiveNoteView = UIView::create(CGRect(0, 0, midiTrackNoteMap->endOfTrack() * noteZoomConstant, height));
    // A new container starts at x = 0, so the scroll offset must restart with it.
    noteGroupPosition = 0;
    addSubview(collectiveNoteView);
    for (const auto& note : midiTrackNoteMap->noteList()) {
        auto noteView = UIView::create(CGRect(noteZoomConstant * note.noteBeginningTime,
                                              height - noteHeight - (note.noteNum - lowest) * noteHeight,
                                              noteZoomConstant * note.noteDuration, noteHeight));
        noteView->setBackgroundColor(highlightedColor());
        collectiveNoteView->addSubview(noteView);
    }
}

double VLMIDITrackView::stepInterval() const {
    const double tempo = midiTrackNoteMap ? midiTrackNoteMap->currentTempo() : 0;
    // At tempo 120 this is 0.048 × 0.5 = 0.024 seconds per point. Without a map the tempo is 0 and
    // the result infinite, which is why play returns before it starts a timer in that case.
    return (1 / (20.8 + 0.03333333333333333)) * (1 / tempo) * 60;
}

std::shared_ptr<Timer> VLMIDITrackView::repeating(void (VLMIDITrackView::*step)()) {
    // The timer holds the view weakly: a view that goes away stops its timers.
    std::weak_ptr<VLMIDITrackView> weak = std::static_pointer_cast<VLMIDITrackView>(shared_from_this());
    // The interval is fixed here, so a later tempo change doesn't alter a running timer. Calling
    // through the member pointer still reaches an override of updateCursor.
    return Timer::scheduledTimer(stepInterval(), true, [weak, step](Timer& timer) {
        if (auto view = weak.lock()) ((*view).*step)();
        else timer.invalidate();
    });
}

void VLMIDITrackView::play() {
    if (!collectiveNoteView) return;
    // Otherwise an earlier run's timer would go on stepping beside the new one and double the
    // speed.
    stopTimers();
    const CGFloat height = frame().size.height;
    playbackCursorRect = CGRect(0, 0, 3, height);
    if (playbackCursorView) playbackCursorView->removeFromSuperview();
    playbackCursorView = UIView::create(*playbackCursorRect);
    playbackCursorView->setBackgroundColor(UIColor::whiteColor());
    collectiveNoteView->addSubview(playbackCursorView);
    playbackCursorPosition = 0;
    if (!midiTrackNoteMap) return;
    cursorTimer = repeating(&VLMIDITrackView::updateCursor);
}

void VLMIDITrackView::updateCursor() {
    if (!playbackCursorView) return;
    playbackCursorPosition += 1;
    const CGFloat height = frame().size.height;
    // Tests the position before this step's move. In a view 320 wide the cursor advances until x =
    // 317, where its 3 points touch the right edge; the next tick removes it and starts scrolling.
    if (playbackCursorView->frame().origin.x < frame().size.width - 3) {
        playbackCursorRect = CGRect(playbackCursorPosition, 0, 3, height);
        playbackCursorView->setFrame(*playbackCursorRect);
        return;
    }
    playbackCursorView->removeFromSuperview();
    scrollTimer = repeating(&VLMIDITrackView::scrollNotes);
    if (cursorTimer) cursorTimer->invalidate();
}

void VLMIDITrackView::scrollNotes() {
    if (!collectiveNoteView) return;
    // Counts down from 0 in points, so a container 500 wide stops its timer at -500, when its
    // right edge reaches the view's left edge.
    noteGroupPosition -= 1;
    CGRect moved = collectiveNoteView->frame();
    moved.origin.x = noteGroupPosition;
    collectiveNoteView->setFrame(moved);
    // Past the track's end there is nothing left to show.
    if (noteGroupPosition + moved.size.width <= 0 && scrollTimer) scrollTimer->invalidate();
}
