#pragma once

#include "platform/uikit/UIGestureRecognizer.hpp"

#include <memory>
#include <optional>
#include <vector>

class MultitouchGestureRecognizer;

// What a multitouch recogniser tells its delegate; each report is optional.
class MultitouchGestureRecognizerDelegate : public UIGestureRecognizerDelegate {
public:
    virtual void multitouchGestureRecognizerTouchDidBegin(MultitouchGestureRecognizer&, const UITouch&) {}
    virtual void multitouchGestureRecognizerTouchDidMove(MultitouchGestureRecognizer&, const UITouch&) {}
    virtual void multitouchGestureRecognizerTouchDidCancel(MultitouchGestureRecognizer&, const UITouch&) {}
    virtual void multitouchGestureRecognizerTouchDidEnd(MultitouchGestureRecognizer&, const UITouch&) {}
};

// A recogniser that recognises no gesture: it keeps an ordered list of the touches it
// follows over its view, reports each that starts, moves, ends or is cancelled to its
// delegate, and gives their centre. It can limit the number of touches (the oldest or
// the newest gives way) and keep lifted touches until the next one lands. Main thread.
class MultitouchGestureRecognizer : public UIGestureRecognizer {
public:
    // Which touch gives way when the limit is reached or lowered: with `stack` a new or
    // surplus touch, with `queue` the oldest.
    enum class Mode : int { stack = 0, queue = 1 };
    enum class MultitouchState : int { ready = 0, live = 1, sustained = 2 };

    Mode mode() const noexcept { return mode_; }
    void setMode(Mode mode) noexcept { mode_ = mode; }
    // The most touches followed at once; 0, and any negative count, mean no limit.
    // Lowering it ends the surplus touches.
    int count() const noexcept { return count_; }
    void setCount(int count);
    // Keep lifted touches until the next touch begins; switching it off ends them.
    bool sustain() const noexcept { return sustain_; }
    void setSustain(bool sustain);

    // The touches followed, oldest first.
    const UITouchSet& touches() const noexcept { return touches_; }
    MultitouchState multitouchState() const;
    // The mean location of the followed touches in the view; none without view or touch.
    std::optional<CGPoint> centroid() const;
    std::optional<CGPoint> previousCentroid() const;

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

    // Handles each touch by its phase.
    virtual void update(const UITouchSet& touches);
    // Ends every followed touch that has been lifted.
    virtual void endSustainedTouches();
    // Follows a new touch within the limit.
    virtual void start(const std::shared_ptr<UITouch>& touch);
    // Stops following a touch and reports its end.
    virtual void end(const std::shared_ptr<UITouch>& touch);

private:
    enum class Report { began, moved, cancelled, ended };
    bool limited() const noexcept { return count_ > 0; }
    bool follows(const UITouch& touch) const;
    void remove(const UITouch& touch);
    void report(Report what, const UITouch& touch);
    std::optional<CGPoint> meanOf(bool previous) const;

    Mode mode_ = Mode::stack;
    int count_ = 0;
    bool sustain_ = true;
    UITouchSet touches_;
};
