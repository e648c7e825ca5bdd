#pragma once

#include "framework/UserInterface/VLPropertyControl.hpp"
#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/UIBezierPath.hpp"

#include <optional>

// The body shape of a rotary knob.
struct VLRotaryKnobStyle {
    enum class Kind : int { polygon = 0, round = 1 };
    Kind kind = Kind::polygon;
    int numberOfSides = 9;  // polygon only
    double curvature = 0;   // polygon only

    static VLRotaryKnobStyle polygon(int numberOfSides, double curvature) {
        return {Kind::polygon, numberOfSides, curvature};
    }
    static VLRotaryKnobStyle round() { return {Kind::round, 0, 0}; }
    bool operator==(const VLRotaryKnobStyle&) const = default;
};

// The kit's round value control: a body (a circle or a polygon turning with the value)
// with an indicator line, a ring of dots lit up to the value, the caption underneath
// and, while dragged, a bubble with the formatted value near the finger. Colours left
// unset follow the shared stylist's theme at each draw. Main thread.
class VLRotaryKnob : public VLPropertyControl {
public:
    // `init(property:value:range:taper:format:color:frame:callback:)`: the knob's own
    // fields take their initial values (one colour of the stylist's cycle), then
    // `knobColor` the given colour; clear background.
    static std::shared_ptr<VLRotaryKnob> create(const std::string& property, double value, ClosedRange<double> range,
                                                double taper, const std::string& format, const UIColor& color,
                                                const CGRect& frame, Callback callback);

    // Stored without a redraw; the owner asks for one when it changes the look.
    const std::optional<UIColor>& bgColor() const noexcept { return bgColor_; }
    void setBgColor(std::optional<UIColor> color) { bgColor_ = std::move(color); }
    const std::optional<UIColor>& knobBorderColor() const noexcept { return knobBorderColor_; }
    void setKnobBorderColor(std::optional<UIColor> color) { knobBorderColor_ = std::move(color); }
    const std::optional<UIColor>& indicatorColor() const noexcept { return indicatorColor_; }
    void setIndicatorColor(std::optional<UIColor> color) { indicatorColor_ = std::move(color); }
    const UIColor& knobColor() const noexcept { return knobColor_; }
    void setKnobColor(UIColor color) { knobColor_ = std::move(color); }
    const std::optional<UIColor>& textColor() const noexcept { return textColor_; }
    void setTextColor(std::optional<UIColor> color) { textColor_ = std::move(color); }
    CGFloat bubbleFontSize() const noexcept { return bubbleFontSize_; }
    void setBubbleFontSize(CGFloat size) noexcept { bubbleFontSize_ = size; }
    const std::optional<UIColor>& bubbleTextColor() const noexcept { return bubbleTextColor_; }
    void setBubbleTextColor(std::optional<UIColor> color) { bubbleTextColor_ = std::move(color); }
    const VLRotaryKnobStyle& knobStyle() const noexcept { return knobStyle_; }
    void setKnobStyle(VLRotaryKnobStyle style) noexcept { knobStyle_ = style; }
    CGFloat knobBorderWidth() const noexcept { return knobBorderWidth_; }
    void setKnobBorderWidth(CGFloat width) noexcept { knobBorderWidth_ = width; }
    CGFloat valueBubbleBorderWidth() const noexcept { return valueBubbleBorderWidth_; }
    void setValueBubbleBorderWidth(CGFloat width) noexcept { valueBubbleBorderWidth_ = width; }
    // Below 2 the ring is not drawn.
    int numberOfIndicatorPoints() const noexcept { return numberOfIndicatorPoints_; }
    void setNumberOfIndicatorPoints(int count) noexcept { numberOfIndicatorPoints_ = count; }
    // The centre of the body as last drawn; touches are measured from it.
    CGPoint knobCenter() const noexcept { return knobCenter_; }

    // Theme fall-backs, read from the shared stylist at each call.
    UIColor indicatorColorForTheme() const;
    UIColor knobBorderColorForTheme() const;
    UIColor textColorForTheme() const;

    // The body outline for a normalised position `val`, centre `c` and radius `r`.
    UIBezierPath bodyPath(CGPoint center, CGFloat radius, double val) const;

    void prepareForInterfaceBuilder() { setClipsToBounds(true); }

    // A move (and the start of a touch) turns the angle around the centre into a value
    // and reports it, unless the horizontal coordinate is the last one's.
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    // `init(coder:)`: clear background, interaction on, redraw on bounds changes.
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    // Hidden: a knob is made by `create` or from an archive.
    using VLPropertyControl::create;

    std::optional<UIColor> bgColor_;
    std::optional<UIColor> knobBorderColor_;
    std::optional<UIColor> indicatorColor_;
    UIColor knobColor_ = VLStylist::sharedInstance().nextColor();
    std::optional<UIColor> textColor_;
    CGFloat bubbleFontSize_ = 12;
    std::optional<UIColor> bubbleTextColor_;
    VLRotaryKnobStyle knobStyle_ = VLRotaryKnobStyle::polygon(9, 0);
    CGFloat knobBorderWidth_ = 8;
    CGFloat valueBubbleBorderWidth_ = 1;
    int numberOfIndicatorPoints_ = 11;
    CGPoint knobCenter_{0, 0};
};
