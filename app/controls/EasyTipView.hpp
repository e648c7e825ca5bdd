#pragma once

#include "app/controls/EasyTipViewPreferences.hpp"

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class CGContext;
class EasyTipView;

// What a tooltip tells its owner: a tap on it, and the end of its dismissal.
class EasyTipViewDelegate {
public:
    virtual ~EasyTipViewDelegate() = default;
    virtual void tipViewWasTapped(EasyTipView&) {}
    virtual void tipViewWasDismissed(EasyTipView&) {}
};

// A transient speech bubble: a rounded rectangle with a triangular arrow pointing at a
// reference view, holding a short text or any view. It places itself beside the
// reference view inside a superview (moving to another side when the preferred one
// would cover the reference view, and saying so on standard output), springs in,
// springs out when tapped or dismissed, and lays itself out again when the device
// turns. Its sizes are measured once, on first use. It holds its reference view and its
// delegate weakly. Main thread.
class EasyTipView : public UIView {
public:
    using ArrowPosition = EasyTipArrowPosition;
    using Preferences = EasyTipPreferences;
    using Content = std::variant<std::string, std::shared_ptr<UIView>>;

    // The platform's device-orientation notification on the default centre.
    static constexpr const char* kOrientationDidChange = "UIDeviceOrientationDidChangeNotification";
    // The fallback order of the concrete positions.
    static constexpr ArrowPosition kAllPositions[] = {ArrowPosition::top, ArrowPosition::bottom, ArrowPosition::right,
                                                      ArrowPosition::left};

    // The shared preferences, the defaults on first use; nothing reads them.
    static Preferences& globalPreferences();

    // `init(content:preferences:delegate:)`: a tip of zero frame, clear background,
    // observing the device's orientation.
    static std::shared_ptr<EasyTipView> make(Content content, Preferences preferences = {},
                                             std::weak_ptr<EasyTipViewDelegate> delegate = {});
    // `init(text:...)`: also an accessibility element with the static-text trait.
    static std::shared_ptr<EasyTipView> withText(std::string text, Preferences preferences = {},
                                                 std::weak_ptr<EasyTipViewDelegate> delegate = {});
    static std::shared_ptr<EasyTipView> withContentView(std::shared_ptr<UIView> view, Preferences preferences = {},
                                                        std::weak_ptr<EasyTipViewDelegate> delegate = {});
    // An interface archive makes no tip: it is refused (logged) and none results.
    static std::shared_ptr<EasyTipView> fromArchive(const NSCoder& coder);

    // Create and show at once.
    static std::shared_ptr<EasyTipView> show(bool animated, const std::shared_ptr<UIView>& forView,
                                             const std::shared_ptr<UIView>& withinSuperview, std::string text,
                                             Preferences preferences = {}, std::weak_ptr<EasyTipViewDelegate> delegate = {});
    static std::shared_ptr<EasyTipView> show(bool animated, const std::shared_ptr<UIView>& forView,
                                             const std::shared_ptr<UIView>& withinSuperview,
                                             std::shared_ptr<UIView> contentView, Preferences preferences = {},
                                             std::weak_ptr<EasyTipViewDelegate> delegate = {});

    ~EasyTipView() override;

    // Shows this tip pointing at `forView` as the topmost subview of `withinSuperview`;
    // without a superview or a reference view nothing happens (logged).
    void show(bool animated, const std::shared_ptr<UIView>& forView, const std::shared_ptr<UIView>& withinSuperview);
    // Springs out, then runs `completion`, tells the delegate and leaves the superview.
    void dismiss(std::function<void()> completion = {});
    void handleTap();
    void handleRotation();

    std::shared_ptr<UIView> presentingView() const { return presentingView_.lock(); }
    std::shared_ptr<EasyTipViewDelegate> delegate() const { return delegate_.lock(); }
    CGPoint arrowTip() const noexcept { return arrowTip_; }
    const Preferences& preferences() const noexcept { return preferences_; }
    const Content& content() const noexcept { return content_; }
    CGSize contentSize();
    CGSize tipViewSize();

    CGRect computeFrame(ArrowPosition position, const CGRect& refViewFrame, const CGRect& superviewFrame);
    void arrange(UIView& withinSuperview);
    CGRect getBubbleFrame();
    void drawBubble(const CGRect& bubbleFrame, ArrowPosition position, CGContext& context);
    void drawShadow();
    void draw(const CGRect& rect) override;

    // Hides the base's setter: a colour other than clear becomes the bubble's fill and
    // the view itself stays clear.
    void setBackgroundColor(std::optional<UIColor> color);
    // "<< EasyTipView' with text : 'Hello' >>" and the like.
    std::string description() const;

    bool isAccessibilityElement() const noexcept { return accessible_; }
    const std::string& accessibilityLabel() const noexcept { return accessibilityLabel_; }

    EasyTipView(Content content, Preferences preferences, std::weak_ptr<EasyTipViewDelegate> delegate);

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    void observeOrientation();
    // The closed outline of the bubble with its arrow, in the tip's coordinates.
    CGPath bubblePath(const CGRect& bubbleFrame, ArrowPosition position) const;

    std::weak_ptr<UIView> presentingView_;
    std::weak_ptr<EasyTipViewDelegate> delegate_;
    CGPoint arrowTip_;
    Preferences preferences_;
    const Content content_;
    std::optional<CGSize> contentSize_;
    std::optional<CGSize> tipViewSize_;
    NotificationCenter::ObserverToken orientationToken_ = 0;
    bool accessible_ = false;
    std::string accessibilityLabel_;
};
