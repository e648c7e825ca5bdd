#pragma once

// A button view that draws one track of a MIDI file as a piano-roll strip: one rectangle
// per note, across by time and upward by note number, in a container that scrolls, with a
// thin playback cursor that moves across at the track's tempo and then hands over to
// scrolling the notes until the track's end has passed. Main thread.

#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTrackNoteMap.hpp"
#include "framework/UserInterface/VLButton.hpp"
#include "platform/foundation/Timer.hpp"

#include <memory>
#include <optional>

class VLMIDITrackView : public VLButton {
public:
    // `init(frame:midiFile:trackNumber:)`.
    static std::shared_ptr<VLMIDITrackView> create(const CGRect& frame, VLMIDIFile midiFile, int trackNumber);
    ~VLMIDITrackView() override;

    std::optional<CGRect> playbackCursorRect;
    std::shared_ptr<UIView> playbackCursorView;
    std::shared_ptr<UIView> collectiveNoteView;
    std::shared_ptr<Timer> cursorTimer;
    std::shared_ptr<Timer> scrollTimer;
    double playbackCursorPosition = 0;
    double noteGroupPosition = 0;
    std::shared_ptr<VLMIDIFileTrackNoteMap> midiTrackNoteMap;
    double noteZoomConstant = 10000; // points per note-map time unit

    // Builds the note container, replacing an earlier one.
    virtual void populateViewNotes();
    // Shows the cursor and starts its timer; an earlier run's timers stop.
    virtual void play();
    // One cursor step and one scroll step (the timers' work).
    virtual void updateCursor();
    void scrollNotes();

    // Seconds per point of movement at the note map's tempo.
    double stepInterval() const;

protected:
    void initWithFrame(const CGRect& frame) override;

private:
    std::shared_ptr<Timer> repeating(void (VLMIDITrackView::*step)());
    void stopTimers();
};
