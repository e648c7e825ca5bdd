#pragma once

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIKitSupport.hpp"
#include "platform/uikit/UIResponder.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

// How a view follows its superview's size changes, as a bit mask with the platform's raw values.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1u << 0,
    UIViewAutoresizingFlexibleWidth = 1u << 1,
    UIViewAutoresizingFlexibleRightMargin = 1u << 2,
    UIViewAutoresizingFlexibleTopMargin = 1u << 3,
    UIViewAutoresizingFlexibleHeight = 1u << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

// How a view shows its content when its bounds change, with the platform's raw values.
enum class UIViewContentMode : int { scaleToFill = 0, scaleAspectFit = 1, scaleAspectFill = 2, redraw = 3, center = 4 };

// A rectangle of the screen backed by a layer: geometry, visibility, clipping,
// interaction, a draw pass and a layout pass, subviews, touches and gesture
// recognisers. Views are made in two phases, from a frame or from an archive, so that
// an initialiser's virtual calls reach the overrides of the class being made.
// `setNeedsDisplay` marks the view; its window calls `draw` once on the next turn of
// the main run loop, however often it was marked. Main thread.
class UIView : public UIResponder, public CALayerDelegate, public std::enable_shared_from_this<UIView> {
public:
    // `init(frame:)`: constructs a `T` with `args`, then runs its frame initialiser. An
    // inverted or non-finite frame is refused (logged) and the view starts with a zero frame.
    template <class T = UIView, class... Args>
    static std::shared_ptr<T> create(const CGRect& frame, Args&&... args);

    // `init(coder:)`: constructs a `T` with `args`, applies the archive's values through
    // the setters in order, then calls `awakeFromNib`. Null (logged) when the archive
    // refuses or names a value the view cannot take.
    template <class T = UIView, class... Args>
    static std::shared_ptr<T> fromArchive(const NSCoder& coder, Args&&... args);

    UIView();
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Geometry.
    CGRect frame() const noexcept { return layer_->frame(); }
    // Refused (logged, unchanged) when inverted or not finite.
    bool setFrame(const CGRect& frame);
    CGRect bounds() const noexcept { return layer_->bounds(); }
    bool setBounds(const CGRect& bounds);
    CGPoint center() const noexcept { return layer_->position(); }
    void setCenter(CGPoint center) { layer_->setPosition(center); }
    const CGAffineTransform& transform() const noexcept { return layer_->affineTransform(); }
    void setTransform(const CGAffineTransform& transform) { layer_->setAffineTransform(transform); }
    unsigned autoresizingMask() const noexcept { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const noexcept { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }

    // Appearance.
    bool isHidden() const noexcept { return layer_->isHidden(); }
    void setHidden(bool hidden) { layer_->setHidden(hidden); }
    CGFloat alpha() const noexcept { return layer_->opacity(); }
    void setAlpha(CGFloat alpha) { layer_->setOpacity(static_cast<float>(alpha)); }
    std::optional<UIColor> backgroundColor() const { return layer_->backgroundColor(); }
    void setBackgroundColor(std::optional<UIColor> color) { layer_->setBackgroundColor(std::move(color)); }
    bool clipsToBounds() const noexcept { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    bool isOpaque() const noexcept { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clearsContextBeforeDrawing() const noexcept { return clearsContext_; }
    void setClearsContextBeforeDrawing(bool clears) { clearsContext_ = clears; }
    std::optional<UIColor> tintColor() const;
    void setTintColor(std::optional<UIColor> color) { tintColor_ = std::move(color); }
    // `redraw` marks the view for drawing whenever its bounds change size; image views
    // place their image by the mode.
    UIViewContentMode contentMode() const noexcept { return contentMode_; }
    void setContentMode(UIViewContentMode mode);
    int tag() const noexcept { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    CALayer& layer() const noexcept { return *layer_; }
    const std::shared_ptr<CALayer>& layerPointer() const noexcept { return layer_; }

    // Interaction.
    bool isUserInteractionEnabled() const noexcept { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
    bool isMultipleTouchEnabled() const noexcept { return multipleTouch_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }
    bool isExclusiveTouch() const noexcept { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

    // Hierarchy.
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const noexcept { return subviews_; }
    void addSubview(std::shared_ptr<UIView> view);
    void insertSubview(std::shared_ptr<UIView> view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView& view);
    void sendSubviewToBack(const UIView& view);
    bool isDescendant(const UIView& of) const noexcept;
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<UIView> viewWithTag(int tag);
    // The window the view is in, or null.
    std::shared_ptr<UIWindow> window() const;
    virtual UIWindow* asWindow() noexcept { return nullptr; }

    // Drawing.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const CGRect& rect);
    bool needsDisplay() const noexcept { return layer_->needsDisplay(); }
    // Draws the view's own content in its bounds' coordinates; the context is current.
    // `rect` is the union of the areas marked since the last draw. The base draws nothing.
    virtual void draw(const CGRect& rect);

    // Layout.
    void setNeedsLayout() { layer_->setNeedsLayout(); }
    void layoutIfNeeded() { layer_->layoutIfNeeded(); }
    // Places the subviews; the base does nothing.
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();
    // The size the content wants, or -1 for a dimension without one.
    virtual CGSize intrinsicContentSize() const { return {-1, -1}; }

    // Size constraints. A view that does not turn its autoresizing mask into constraints
    // is sized by its active constraints at its superview's next layout pass (a stack
    // view sizes its arranged views itself).
    bool translatesAutoresizingMaskIntoConstraints() const noexcept { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool value);
    NSLayoutDimension widthAnchor() { return {weak_from_this(), NSLayoutAttribute::width}; }
    NSLayoutDimension heightAnchor() { return {weak_from_this(), NSLayoutAttribute::height}; }
    NSLayoutAnchor leftAnchor() { return {weak_from_this(), NSLayoutAttribute::left}; }
    NSLayoutAnchor rightAnchor() { return {weak_from_this(), NSLayoutAttribute::right}; }
    NSLayoutAnchor topAnchor() { return {weak_from_this(), NSLayoutAttribute::top}; }
    NSLayoutAnchor bottomAnchor() { return {weak_from_this(), NSLayoutAttribute::bottom}; }
    NSLayoutAnchor leadingAnchor() { return {weak_from_this(), NSLayoutAttribute::leading}; }
    NSLayoutAnchor trailingAnchor() { return {weak_from_this(), NSLayoutAttribute::trailing}; }
    NSLayoutAnchor centerXAnchor() { return {weak_from_this(), NSLayoutAttribute::centerX}; }
    NSLayoutAnchor centerYAnchor() { return {weak_from_this(), NSLayoutAttribute::centerY}; }
    // The active constraints on the view's own dimensions.
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const noexcept { return constraints_; }
    // The length the equal constraint of highest priority on `attribute` gives, if any.
    std::optional<CGFloat> constrainedLength(NSLayoutAttribute attribute) const;
    // `length` for `attribute` as the constraints make it: the equal constraint's constant
    // when there is one, then kept within the bounds of at least that priority.
    CGFloat constrainedLength(NSLayoutAttribute attribute, CGFloat length) const;
    CGSize constrainedSize(CGSize proposed) const {
        return {constrainedLength(NSLayoutAttribute::width, proposed.width),
                constrainedLength(NSLayoutAttribute::height, proposed.height)};
    }
    // Whether the class is laid out by constraints; the base says no.
    virtual bool requiresConstraintBasedLayout() const { return false; }
    // Used by constraints as they are activated and deactivated.
    void addConstraint(std::shared_ptr<NSLayoutConstraint> constraint);
    void removeConstraint(const NSLayoutConstraint& constraint);

    // Coordinates.
    CGPoint convert(CGPoint point, const UIView* to) const;
    CGPoint convert(CGPoint point, const UIView* from, bool) const;
    CGRect convert(const CGRect& rect, const UIView* to) const;
    CGPoint convertFromWindow(CGPoint point) const;
    CGRect frameInWindow() const { return convert(bounds(), nullptr); }

    // Makes the first responder resign when it is this view or inside it (a text input's
    // keyboard goes away); whether it did. `force` is taken for the platform's signature:
    // every input of this layer resigns when asked.
    bool endEditing(bool force);

    // Hit testing: the deepest visible, interactive view under `point` (this view's
    // coordinates) whose bounds hold it, in front-to-back order.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event);
    virtual bool pointInside(CGPoint point, const UIEvent* event) const;

    // Gesture recognisers see the view's touches before the view does.
    void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const noexcept {
        return recognizers_;
    }

    // Responder chain: the controller whose root view this is, else the superview.
    UIResponder* nextResponder() const override;
    UIWindow* responderWindow() const override;
    // Set by the controller that owns the view as its root view.
    void setViewController(UIViewController* controller) noexcept { controller_ = controller; }
    UIViewController* viewController() const noexcept { return controller_; }

    // Hooks of the hierarchy.
    virtual void willMoveToSuperview(UIView*) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView&) {}
    virtual void willRemoveSubview(UIView&) {}

    // View animations: the changes `animations` makes to views' alpha, centre (or frame
    // origin) and transform run as layer animations from the shown values to the new
    // ones, eased in and out (`animate`) or paced by a spring (`animateWithSpring`), after
    // `delay` seconds on the one clock; the model values change at once. `completion`
    // runs once when every animation it started has ended, with whether they all ran to
    // their end (false when one was removed first); when nothing changed it runs on the
    // next turn of the main run loop, with true. Main thread.
    using Animations = std::function<void()>;
    using AnimationCompletion = std::function<void(bool finished)>;
    static void animate(double duration, double delay, const Animations& animations,
                        AnimationCompletion completion = {});
    static void animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                                  const Animations& animations, AnimationCompletion completion = {});

    // CALayerDelegate.
    std::shared_ptr<CAAction> actionForLayer(CALayer& layer, const std::string& key) override;
    void drawLayer(CALayer& layer, CGContext& context) override;
    void layoutSublayersOfLayer(CALayer& layer) override;

protected:
    // The frame initialiser; overrides call the base first.
    virtual void initWithFrame(const CGRect& frame);
    // The archive initialiser: applies each value through `setArchivedValue`; false
    // refuses the archive. Overrides call the base first.
    virtual bool initWithCoder(const NSCoder& coder);
    // Runs after an archive's values are applied.
    virtual void awakeFromNib() {}
    // Applies one archived value through the matching setter; false when the key is not
    // the view's or the value of the wrong kind. Overrides handle their own keys and pass
    // the rest to the base. The base takes "frame", "backgroundColor", "hidden", "alpha",
    // "tag", "clipsToBounds", "opaque", "userInteractionEnabled", "multipleTouchEnabled".
    virtual bool setArchivedValue(const std::string& key, const NSCoderValue& value);

private:
    void resizeSubviews(CGSize oldSize);
    void autoresize(CGSize oldSuperSize, CGSize newSuperSize);
    void notifyMovedToWindow();
    // Sizes the subviews that follow their constraints.
    void applySubviewConstraints();
    // The frame a subview's anchor constraints give it, in this view's coordinates.
    CGRect anchoredFrame(const UIView& sub) const;

    std::shared_ptr<CALayer> layer_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
    UIViewController* controller_ = nullptr;
    std::optional<UIColor> tintColor_;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool translatesMask_ = true;
    bool opaque_ = true;
    bool clearsContext_ = true;
    bool userInteraction_ = true;
    bool multipleTouch_ = false;
    bool exclusiveTouch_ = false;
    int tag_ = 0;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
};

template <class T, class... Args>
std::shared_ptr<T> UIView::create(const CGRect& frame, Args&&... args) {
    platform::uikitRequireMainThread("UIView::create");
    auto view = platform::makeUIObject<T>(std::forward<Args>(args)...);
    static_cast<UIView&>(*view).initWithFrame(frame);
    return view;
}

template <class T, class... Args>
std::shared_ptr<T> UIView::fromArchive(const NSCoder& coder, Args&&... args) {
    platform::uikitRequireMainThread("UIView::fromArchive");
    auto view = platform::makeUIObject<T>(std::forward<Args>(args)...);
    UIView& base = *view;
    if (coder.refuses() || !base.initWithCoder(coder)) {
        platform::uikitError("view: the archive was refused; no view made");
        return nullptr;
    }
    base.awakeFromNib();
    return view;
}
