#pragma once

#include "framework/UserInterface/VLPropertyControl.hpp"
#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/UIFont.hpp"

#include <functional>
#include <memory>
#include <optional>

// The indicator of a slider: as wide as the track is high and fully rounded, or a tab
// 20 points wide.
enum class VLSliderStyle : int { roundIndicator = 0, tabIndicator = 1 };

// The kit's horizontal value control: a flat track with rounded ends, a translucent
// fill up to the value, a movable indicator, the caption under the track on the left
// and the value on the right, or a small bubble above the indicator while dragged.
// Colours left unset follow the shared stylist's theme at each draw. Main thread.
class VLSlider : public VLPropertyControl {
public:
    using Action = std::function<void()>;

    // `init(property:value:range:taper:format:color:frame:callback:)`: the slider's own
    // fields take their initial values (one colour of the stylist's cycle), then `color`
    // the given colour; clear background.
    static std::shared_ptr<VLSlider> create(const std::string& property, double value, ClosedRange<double> range,
                                            double taper, const std::string& format, const UIColor& color,
                                            const CGRect& frame, Callback callback);

    // Stored without a redraw; the owner asks for one when it changes the look.
    const std::optional<UIColor>& bgColor() const noexcept { return bgColor_; }
    void setBgColor(std::optional<UIColor> color) { bgColor_ = std::move(color); }
    const std::optional<UIColor>& sliderBorderColor() const noexcept { return sliderBorderColor_; }
    void setSliderBorderColor(std::optional<UIColor> color) { sliderBorderColor_ = std::move(color); }
    const std::optional<UIColor>& indicatorBorderColor() const noexcept { return indicatorBorderColor_; }
    void setIndicatorBorderColor(std::optional<UIColor> color) { indicatorBorderColor_ = std::move(color); }
    const UIColor& color() const noexcept { return color_; }
    void setColor(UIColor color) { color_ = std::move(color); }
    const std::optional<UIColor>& textColor() const noexcept { return textColor_; }
    void setTextColor(std::optional<UIColor> color) { textColor_ = std::move(color); }
    CGFloat bubbleFontSize() const noexcept { return bubbleFontSize_; }
    void setBubbleFontSize(CGFloat size) noexcept { bubbleFontSize_ = size; }
    // Stored only: neither drawing nor touches read it.
    bool onlyIntegers() const noexcept { return onlyIntegers_; }
    void setOnlyIntegers(bool only) noexcept { onlyIntegers_ = only; }
    VLSliderStyle sliderStyle() const noexcept { return sliderStyle_; }
    void setSliderStyle(VLSliderStyle style) noexcept { sliderStyle_ = style; }
    CGFloat sliderBorderWidth() const noexcept { return sliderBorderWidth_; }
    void setSliderBorderWidth(CGFloat width) noexcept { sliderBorderWidth_ = width; }
    bool showsValueBubble() const noexcept { return showsValueBubble_; }
    void setShowsValueBubble(bool shows) noexcept { showsValueBubble_ = shows; }
    CGFloat valueBubbleBorderWidth() const noexcept { return valueBubbleBorderWidth_; }
    void setValueBubbleBorderWidth(CGFloat width) noexcept { valueBubbleBorderWidth_ = width; }
    // The track height of the latest draw; a round indicator takes its width from it.
    CGFloat sliderHeight() const noexcept { return sliderHeight_; }
    const Action& touchBeganCallback() const noexcept { return touchBeganCallback_; }
    void setTouchBeganCallback(Action action) { touchBeganCallback_ = std::move(action); }
    const Action& touchEndedCallback() const noexcept { return touchEndedCallback_; }
    void setTouchEndedCallback(Action action) { touchEndedCallback_ = std::move(action); }
    const Action& touchCancelledCallback() const noexcept { return touchCancelledCallback_; }
    void setTouchCancelledCallback(Action action) { touchCancelledCallback_ = std::move(action); }

    UIFont labelFont() const { return UIFont::systemFont(fontSize()); }
    UIFont valueFont() const { return UIFont::systemFont(fontSize()); }
    UIFont bubbleFont() const { return UIFont::systemFont(bubbleFontSize_); }

    bool requiresConstraintBasedLayout() const override { return true; }
    void prepareForInterfaceBuilder() { setClipsToBounds(true); }

    // Began: dragging and handled as a move, then `touchBeganCallback`. Moved: the
    // position along the track becomes the value, reported on every move. Ended: not
    // dragging, then `touchEndedCallback`. Cancelled: only `touchCancelledCallback`, so
    // the slider keeps drawing its dragging state until a later touch ends.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

    // The layer that shows the value bubble while a finger drags: a sublayer standing above
    // the track, outside the slider's own bounds (to which the slider's drawing is clipped).
    // Hidden while there is no bubble; null until the slider first draws one.
    const std::shared_ptr<CALayer>& valueBubbleLayer() const noexcept { return bubbleLayer_; }

    // Draws track, fill, indicator and texts for the normalised `currentValue`;
    // `initialValue` plays no part.
    void drawFlatSlider(double currentValue, double initialValue, const std::string& propertyName,
                        const std::string& currentValueText);

protected:
    // `init(coder:)`: clear background, interaction on, redraw on bounds changes.
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    using VLPropertyControl::create;

    CGFloat indicatorWidth() const noexcept { return sliderStyle_ == VLSliderStyle::tabIndicator ? 20 : sliderHeight_; }

    std::optional<UIColor> bgColor_;
    std::optional<UIColor> sliderBorderColor_;
    std::optional<UIColor> indicatorBorderColor_;
    UIColor color_ = VLStylist::sharedInstance().nextColor();
    std::optional<UIColor> textColor_;
    CGFloat bubbleFontSize_ = 12;
    bool onlyIntegers_ = false;
    VLSliderStyle sliderStyle_ = VLSliderStyle::tabIndicator;
    CGFloat sliderBorderWidth_ = 3;
    bool showsValueBubble_ = false;
    CGFloat valueBubbleBorderWidth_ = 1;
    CGFloat sliderHeight_ = 0;
    Action touchBeganCallback_ = [] {};
    Action touchEndedCallback_ = [] {};
    Action touchCancelledCallback_ = [] {};
    std::shared_ptr<CALayer> bubbleLayer_;
};
