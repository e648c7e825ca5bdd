#pragma once

#include "platform/uikit/CABasicAnimation.hpp"
#include "platform/uikit/CGAffineTransform.hpp"
#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/CGPath.hpp"
#include "platform/uikit/UIColor.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CALayer;
class CGContext;

// What a layer runs when one of its properties changes (an animation, for instance).
class CAAction {
public:
    virtual ~CAAction() = default;
    virtual void runActionForKey(const std::string& key, CALayer& layer) = 0;
};

// What a layer asks its owner (a view) for: actions, drawing and layout.
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    virtual std::shared_ptr<CAAction> actionForLayer(CALayer&, const std::string&) { return nullptr; }
    virtual void drawLayer(CALayer&, CGContext&) {}
    virtual void layoutSublayersOfLayer(CALayer&) {}
};

// Where a layer tree is shown (a window): it hears of changed areas and of layers
// that need drawing, and redraws them once per turn of the main run loop.
class CALayerHost {
public:
    virtual ~CALayerHost() = default;
    // An area of the root layer changed (root-layer coordinates).
    virtual void layerTreeDamaged(const CGRect& rootRect) = 0;
    // Some layer needs display or layout before the next composite.
    virtual void layerTreeNeedsUpdate() = 0;
};

// A rectangle of drawn content in a tree: geometry (bounds, position, anchor point,
// affine transform), appearance (background, corners, border, opacity, blurred shadow,
// masking) and content recorded by its draw pass. Property changes ask `actionForKey`
// for an action and run the one they get; none is implicit. Main thread.
class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    // `init()`: a layer of the given kind.
    template <class T = CALayer, class... Args>
    static std::shared_ptr<T> create(Args&&... args);

    CALayer() = default;
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // Geometry.
    CGRect bounds() const noexcept { return bounds_; }
    void setBounds(const CGRect& bounds);
    CGPoint position() const noexcept { return position_; }
    void setPosition(CGPoint position);
    CGPoint anchorPoint() const noexcept { return anchorPoint_; }
    void setAnchorPoint(CGPoint anchorPoint);
    const CGAffineTransform& affineTransform() const noexcept { return transform_; }
    void setAffineTransform(const CGAffineTransform& transform);
    // The bounding box of the layer in its superlayer.
    CGRect frame() const noexcept;
    // Refused (logged, unchanged) when not finite or of negative size.
    bool setFrame(const CGRect& newFrame);

    // Appearance.
    bool isHidden() const noexcept { return hidden_; }
    void setHidden(bool hidden);
    float opacity() const noexcept { return opacity_; }
    void setOpacity(float opacity);
    const std::optional<UIColor>& backgroundColor() const noexcept { return background_; }
    void setBackgroundColor(std::optional<UIColor> color);
    CGFloat cornerRadius() const noexcept { return cornerRadius_; }
    void setCornerRadius(CGFloat radius);
    unsigned maskedCorners() const noexcept { return maskedCorners_; }
    void setMaskedCorners(unsigned corners);
    CGFloat borderWidth() const noexcept { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    const std::optional<UIColor>& borderColor() const noexcept { return borderColor_; }
    void setBorderColor(std::optional<UIColor> color);
    bool masksToBounds() const noexcept { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    const std::shared_ptr<CALayer>& mask() const noexcept { return mask_; }
    void setMask(std::shared_ptr<CALayer> mask);
    const std::optional<UIColor>& shadowColor() const noexcept { return shadowColor_; }
    void setShadowColor(std::optional<UIColor> color);
    float shadowOpacity() const noexcept { return shadowOpacity_; }
    void setShadowOpacity(float opacity);
    CGSize shadowOffset() const noexcept { return shadowOffset_; }
    void setShadowOffset(CGSize offset);
    CGFloat shadowRadius() const noexcept { return shadowRadius_; }
    void setShadowRadius(CGFloat radius);
    bool needsDisplayOnBoundsChange() const noexcept { return needsDisplayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool value) { needsDisplayOnBoundsChange_ = value; }

    // Tree.
    CALayer* superlayer() const noexcept { return superlayer_; }
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const noexcept { return sublayers_; }
    void addSublayer(std::shared_ptr<CALayer> layer);
    void insertSublayer(std::shared_ptr<CALayer> layer, std::size_t index);
    void removeFromSuperlayer();

    CALayerDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(CALayerDelegate* delegate) { delegate_ = delegate; }

    // Drawing. `setNeedsDisplay` marks the layer; its host draws it once on the next turn.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const CGRect& rect);
    bool needsDisplay() const noexcept { return needsDisplay_; }
    // The union of the areas marked since the last draw.
    CGRect dirtyRect() const noexcept { return dirtyRect_; }
    // Records the content now: `drawInContext` (or the delegate) into a fresh display list.
    void display();
    void displayIfNeeded();
    // The content as last recorded.
    const CGDisplayList& contents() const noexcept { return contents_; }
    // Draws the layer's own content; the base asks its delegate.
    virtual void drawInContext(CGContext& context);

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const noexcept { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSublayers();

    // The action for a property change (the key names the property); the base asks the
    // delegate and otherwise has none.
    virtual std::shared_ptr<CAAction> actionForKey(const std::string& key);

    // Animations. `addAnimation` runs a copy of `animation` (keyed or not: adding the same
    // one twice runs two); a keyed one replaces the running one of that key, which
    // completes unfinished. The layer shows the animated opacity, position and transform
    // while they run; the model values stay as set.
    void addAnimation(const std::shared_ptr<CABasicAnimation>& animation, std::optional<std::string> key = std::nullopt);
    // The running copies, in the order they were added.
    std::vector<std::shared_ptr<const CABasicAnimation>> animations() const;
    std::vector<std::string> animationKeys() const;
    std::shared_ptr<const CABasicAnimation> animationForKey(const std::string& key) const;
    // Removes (and completes, unfinished) the running animation of `key`, or all of them.
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    // The values shown now: the model's, or the last-added running animation's.
    float presentationOpacity() const;
    CGPoint presentationPosition() const;
    CGAffineTransform presentationTransform() const;
    // Redraws the layer's shown area and completes the animations that ended by `now`;
    // false once none runs. Called by the frame clock.
    bool advanceAnimations(LoopClock::time_point now);

    // Coordinates.
    // Maps from this layer's coordinates to its superlayer's.
    CGAffineTransform transformToSuperlayer() const noexcept;
    // Maps from this layer's coordinates to those of `ancestor` (null: the root).
    CGAffineTransform transformToAncestor(const CALayer* ancestor) const noexcept;
    CGPoint convertPoint(CGPoint point, const CALayer* to) const;
    CGRect convertRect(const CGRect& rect, const CALayer* to) const;
    bool containsPoint(CGPoint point) const noexcept { return bounds_.contains(point); }

    // Renders the layer, its sublayers and its decorations into `context`, whose current
    // transform maps this layer's superlayer coordinates. `visibleRect`, in the context's
    // device space, lets layers wholly outside it be skipped.
    void render(CGContext& context, const CGRect& visibleRect = CGRect::null()) const;

    // The host of the tree this layer is in (a window's root layer sets one).
    CALayerHost* host() const noexcept;
    void setHost(CALayerHost* host) { host_ = host; }

protected:
    // Runs the action for a change of `key`, then reports the layer's area as changed.
    void willChange(const std::string& key);
    void didChange();
    // Sets `field` to `value` as a change of the property `key`.
    template <class T, class V>
    void change(const char* key, T& field, V&& value) {
        willChange(key);
        field = std::forward<V>(value);
        didChange();
    }
    // The outline of the layer's body: its bounds with the rounded corners.
    CGPath bodyPath() const;
    // Draws what the layer shows inside its body: the base replays its recorded content.
    virtual void renderContents(CGContext& context) const;

private:
    void markNeedsUpdate();
    void damage();
    // The model value of an animatable key path; none for other paths.
    std::optional<CAAnimationValue> modelValue(const std::string& keyPath) const;
    std::optional<CAAnimationValue> presented(const std::string& keyPath) const;
    // The shown placement in the superlayer (presented position and transform).
    CGAffineTransform presentationTransformToSuperlayer() const;
    // The area the layer shows now, in root coordinates.
    CGRect presentedArea() const;
    // Reports the shown area (root coordinates) as changed, and the one shown before.
    void damagePresented();

    struct RunningAnimation {
        std::optional<std::string> key;
        std::shared_ptr<CABasicAnimation> animation;
    };
    std::vector<RunningAnimation> animations_;
    // Where the layer was last shown (damaged or drawn) while it animates.
    mutable CGRect lastPresentedArea_ = CGRect::null();

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    CGAffineTransform transform_;
    bool hidden_ = false;
    float opacity_ = 1;
    std::optional<UIColor> background_;
    CGFloat cornerRadius_ = 0;
    unsigned maskedCorners_ = UIRectCornerAllCorners;
    CGFloat borderWidth_ = 0;
    std::optional<UIColor> borderColor_ = UIColor::black();
    bool masksToBounds_ = false;
    std::shared_ptr<CALayer> mask_;
    std::optional<UIColor> shadowColor_ = UIColor::black();
    float shadowOpacity_ = 0;
    CGSize shadowOffset_{0, -3};
    CGFloat shadowRadius_ = 3;
    bool needsDisplayOnBoundsChange_ = false;

    CALayer* superlayer_ = nullptr;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    CALayerDelegate* delegate_ = nullptr;
    CALayerHost* host_ = nullptr;

    bool needsDisplay_ = false;
    bool needsLayout_ = false;
    CGRect dirtyRect_ = CGRect::null();
    CGDisplayList contents_;
};

#include "platform/uikit/UIKitSupport.hpp"

template <class T, class... Args>
std::shared_ptr<T> CALayer::create(Args&&... args) {
    return platform::makeUIObject<T>(std::forward<Args>(args)...);
}
