#pragma once

#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <vector>

// States of a control, as a bit mask with the platform's raw values.
enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

// Events a control sends to its targets, as a bit mask with the platform's raw values.
enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventPrimaryActionTriggered = 1u << 13,
    UIControlEventEditingDidBegin = 1u << 16,
    UIControlEventEditingChanged = 1u << 17,
    UIControlEventEditingDidEnd = 1u << 18,
    UIControlEventEditingDidEndOnExit = 1u << 19,
    UIControlEventAllTouchEvents = 0x0FFFu,
    UIControlEventAllEvents = 0xFFFFFFFFu,
};

// A view that tracks one touch at a time and sends target-action events: touch down,
// drags inside and outside (with enter and exit), touch up inside or outside, cancel,
// value changed. Enabled, selected and highlighted make its state. Main thread.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl&, const UIEvent*)>;

    bool isEnabled() const noexcept { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const noexcept { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const noexcept { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const noexcept;
    bool isTracking() const noexcept { return tracking_; }
    bool isTouchInside() const noexcept { return touchInside_; }

    // Adds an action for the events; it runs in the order added.
    void addTarget(unsigned events, Action action);
    // `addTarget(_:action:for:)` with the target held weakly: nothing runs once it is gone.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(UIControl&), unsigned events) {
        std::weak_ptr<T> weak = target;
        addTarget(events, [weak, action](UIControl& c, const UIEvent*) {
            if (auto t = weak.lock()) ((*t).*action)(c);
        });
    }
    void removeAllTargets() { targets_.clear(); }
    // Runs the actions registered for any of `events`.
    void sendActions(unsigned events, const UIEvent* event = nullptr);

    // Tracking hooks; `beginTracking` and `continueTracking` return whether to go on.
    virtual bool beginTracking(const UITouch& touch, const UIEvent* event);
    virtual bool continueTracking(const UITouch& touch, const UIEvent* event);
    virtual void endTracking(const UITouch* touch, const UIEvent* event);
    virtual void cancelTracking(const UIEvent* event);

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

    std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event) override;

protected:
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;
    // Called after any of enabled, selected or highlighted changed.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    struct Target {
        unsigned events;
        Action action;
    };

    std::vector<Target> targets_;
    std::shared_ptr<UITouch> tracked_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};
