#pragma once

#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <string>

// A view that draws an attack-decay-sustain-release envelope as four coloured segments
// under an outline and edits it by dragging: the attack area changes the attack time,
// the decay-sustain area the decay time and the sustain level, the release area the
// release time. Every drag step reports the four values. Main thread.
class VLADSRView : public UIView {
public:
    // Attack, decay and release in seconds, sustain level 0...1.
    using Callback = std::function<void(double attack, double decay, double sustain, double release)>;

    // `init(callback:)`: the frame 0, 0, 440, 150 and a clear background. A view made
    // from an archive has no callback.
    static std::shared_ptr<VLADSRView> create(Callback callback);

    // Stored only: no redraw, no callback.
    double attackDuration() const noexcept { return attackDuration_; }
    void setAttackDuration(double seconds) noexcept { attackDuration_ = seconds; }
    double decayDuration() const noexcept { return decayDuration_; }
    void setDecayDuration(double seconds) noexcept { decayDuration_ = seconds; }
    double sustainLevel() const noexcept { return sustainLevel_; }
    void setSustainLevel(double level) noexcept { sustainLevel_ = level; }
    double releaseDuration() const noexcept { return releaseDuration_; }
    void setReleaseDuration(double seconds) noexcept { releaseDuration_ = seconds; }
    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    const UIColor& attackColor() const noexcept { return attackColor_; }
    void setAttackColor(UIColor color) { attackColor_ = std::move(color); }
    const UIColor& decayColor() const noexcept { return decayColor_; }
    void setDecayColor(UIColor color) { decayColor_ = std::move(color); }
    const UIColor& sustainColor() const noexcept { return sustainColor_; }
    void setSustainColor(UIColor color) { sustainColor_ = std::move(color); }
    const UIColor& releaseColor() const noexcept { return releaseColor_; }
    void setReleaseColor(UIColor color) { releaseColor_ = std::move(color); }
    const UIColor& bgColor() const noexcept { return bgColor_; }
    void setBgColor(UIColor color) { bgColor_ = std::move(color); }
    CGFloat curveStrokeWidth() const noexcept { return curveStrokeWidth_; }
    void setCurveStrokeWidth(CGFloat width) noexcept { curveStrokeWidth_ = width; }
    const UIColor& curveColor() const noexcept { return curveColor_; }
    void setCurveColor(UIColor color) { curveColor_ = std::move(color); }

    // The touch areas of the last drawing; empty before the first.
    const UIBezierPath& attackTouchAreaPath() const noexcept { return attackTouchAreaPath_; }
    const UIBezierPath& decaySustainTouchAreaPath() const noexcept { return decaySustainTouchAreaPath_; }
    const UIBezierPath& releaseTouchAreaPath() const noexcept { return releaseTouchAreaPath_; }
    // "a", "ds", "r", or empty when no area is dragged.
    const std::string& currentDragArea() const noexcept { return currentDragArea_; }

    CGSize intrinsicContentSize() const override { return {440, 150}; }
    bool requiresConstraintBasedLayout() const override { return true; }
    void prepareForInterfaceBuilder() { setClipsToBounds(true); }

    // Began: picks the area under the touch; a touch outside every area drags nothing.
    // Moved: changes the dragged area's values by the step, keeps them in range and
    // reports all four.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

    // Draws the envelope for a view `width` by `height` with times in milliseconds and
    // `invertedSustain` = 1 − the level; attack and attack plus decay take at most
    // `maxADFraction` of the time scale.
    void drawEnvelope(CGFloat width, CGFloat height, double attackMs, double decayMs, double releaseMs,
                      double invertedSustain, double maxADFraction);

protected:
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    double attackDuration_ = 0.1;
    double decayDuration_ = 0.1;
    double sustainLevel_ = 0.5;
    double releaseDuration_ = 0.1;
    UIBezierPath decaySustainTouchAreaPath_;
    UIBezierPath attackTouchAreaPath_;
    UIBezierPath releaseTouchAreaPath_;
    Callback callback_;
    std::string currentDragArea_;
    UIColor attackColor_{0.767, 0, 0, 1};
    UIColor decayColor_{0.942, 0.648, 0, 1};
    UIColor sustainColor_{0.32, 0.8, 0.616, 1};
    UIColor releaseColor_{0.72, 0.519, 0.888, 1};
    UIColor bgColor_ = VLStylist::sharedInstance().bgColor();
    CGFloat curveStrokeWidth_ = 1;
    UIColor curveColor_ = UIColor::black();
    CGPoint lastPoint_{0, 0};
};
