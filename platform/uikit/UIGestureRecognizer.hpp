#pragma once

#include "platform/uikit/UITouch.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <functional>
#include <memory>
#include <vector>

class UIGestureRecognizer;

// What a recogniser asks its optional delegate; every answer defaults to the platform's.
class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceive(UIGestureRecognizer&, const UITouch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) {
        return false;
    }
};

// The base of gesture recognisers: it sees the touches of its view (and of the view's
// subviews) before the view does, moves through its states as its subclass decides,
// and calls its actions when it begins, changes or ends. Once recognised it cancels the
// view's own handling of those touches (unless `cancelsTouchesInView` is off). Main thread.
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    // With the platform's raw values; `recognized` is `ended`.
    enum class State : int { possible = 0, began = 1, changed = 2, ended = 3, cancelled = 4, failed = 5 };
    using Action = std::function<void(UIGestureRecognizer&)>;

    template <class T = UIGestureRecognizer, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        return platform::makeUIObject<T>(std::forward<Args>(args)...);
    }

    UIGestureRecognizer() = default;
    virtual ~UIGestureRecognizer() = default;

    // `addTarget(_:action:)`: the action runs at every state change past `possible`.
    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(UIGestureRecognizer&)) {
        std::weak_ptr<T> weak = target;
        addTarget([weak, action](UIGestureRecognizer& r) {
            if (auto t = weak.lock()) ((*t).*action)(r);
        });
    }

    State state() const noexcept { return state_; }
    // Moves to `state` and runs the actions for began, changed and ended.
    void setState(State state);
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const noexcept { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool value) { cancelsTouchesInView_ = value; }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }

    UIView* view() const noexcept { return view_; }
    // Set by the view that adds or removes the recogniser.
    void setView(UIView* view) noexcept { view_ = view; }

    // The centroid of the touches the recogniser follows, in `view`'s coordinates.
    CGPoint location(const UIView* view) const;
    std::size_t numberOfTouches() const noexcept { return touches_.size(); }

    // The touch handlers; subclasses override them and call the base first.
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent* event);
    // Back to `possible` once the gesture is over; subclasses clear their own state too.
    virtual void reset();

    // True while the recogniser has taken over its touches from the view.
    bool hasRecognized() const noexcept {
        return state_ == State::began || state_ == State::changed || state_ == State::ended;
    }

private:
    void forget(const UITouchSet& touches);

    UIView* view_ = nullptr;
    State state_ = State::possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    std::vector<Action> actions_;
    UITouchSet touches_;
};
