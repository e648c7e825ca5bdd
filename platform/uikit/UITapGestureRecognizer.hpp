#pragma once

#include "platform/uikit/UIGestureRecognizer.hpp"

// Recognises a number of taps in a row (`numberOfTapsRequired`, 1 by default): each tap
// is a finger that lifts within `kMaximumMovement` points of where it came down, and each
// next tap comes down within `kMaximumInterval` seconds of the last lift (on the one
// clock) and near the first. A tap that moves too far, or a pause that is too long,
// starts the count over; a second finger on the view makes the gesture fail for that
// touch sequence. On the last tap the recogniser ends (its actions run once) and the
// view's own handling of that touch is cancelled. Main thread.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr double kMaximumInterval = 0.35;
    static constexpr CGFloat kMaximumMovement = 10;

    int numberOfTapsRequired() const noexcept { return tapsRequired_; }
    // Values below 1 are taken as 1.
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
    // The taps counted so far in the current sequence.
    int tapsCounted() const noexcept { return taps_; }

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;
    // Keeps the taps counted: a sequence outlives the touches it is made of.
    void reset() override;

private:
    void startOver() noexcept { taps_ = 0; }

    int tapsRequired_ = 1;
    int taps_ = 0;
    bool spoiled_ = false;
    CGPoint down_;
    CGPoint first_;
    double lastLift_ = 0;
};
