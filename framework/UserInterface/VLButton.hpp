#pragma once

#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Corner shape of a kit button: `standard` rounds by 3, `round` by half the height.
enum class VLButtonStyle : int { standard = 0, round = 1 };

// The kit's drawn push button: a rounded rectangle or pill filled with an accent
// colour, outlined, with a centred title. It reports the start and end of a press and
// shrinks slightly while held. Colours left unset follow the shared stylist's theme.
// Main thread.
class VLButton : public UIView {
public:
    using Callback = std::function<void(VLButton&)>;

    // `init(title:color:frame:callback:)`: the frame initialiser (which takes its own
    // colours from the stylist), then the title, the colour, its fill while held (the
    // colour darkened by 11 percent, or the colour itself when that fails) and the
    // press callback; drawing is clipped to the bounds.
    static std::shared_ptr<VLButton> create(const std::string& title, const UIColor& color, const CGRect& frame,
                                            Callback callback);

    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    const Callback& releaseCallback() const noexcept { return releaseCallback_; }
    void setReleaseCallback(Callback callback) { releaseCallback_ = std::move(callback); }
    // True while the button is held; stored only.
    bool isHighlighted() const noexcept { return isHighlighted_; }
    void setIsHighlighted(bool highlighted) noexcept { isHighlighted_ = highlighted; }
    const UIFont& font() const noexcept { return font_; }
    void setFont(UIFont font) { font_ = std::move(font); }

    // These redraw; a new `color` keeps the held fill derived from the old one.
    const std::string& title() const noexcept { return title_; }
    void setTitle(std::string title);
    const UIColor& color() const noexcept { return color_; }
    void setColor(UIColor color);
    const std::optional<UIColor>& borderColor() const noexcept { return borderColor_; }
    void setBorderColor(std::optional<UIColor> color);
    const UIColor& highlightedColor() const noexcept { return highlightedColor_; }
    void setHighlightedColor(UIColor color);
    CGFloat borderWidth() const noexcept { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    const std::optional<UIColor>& textColor() const noexcept { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    VLButtonStyle style() const noexcept { return style_; }
    void setStyle(VLButtonStyle style);

    // Outline and title colour when none is set: white under `midnight`, grey 0.3 under `basic`.
    static UIColor themeColor();

    bool requiresConstraintBasedLayout() const override { return true; }
    void prepareForInterfaceBuilder() { setClipsToBounds(true); }

    // Began: press callback, shrink to 98 %, held. Ended: release callback, full size,
    // not held. A cancelled touch is not handled: the button stays held.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    // `init(frame:)`: clear background, redraw on bounds changes; no clipping.
    void initWithFrame(const CGRect& frame) override;
    // `init(coder:)`: clipping, clear background, redraw on bounds changes.
    bool initWithCoder(const NSCoder& coder) override;
    // Takes "title" and "borderWidth", and the view's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    // The held fill for `color`: darkened by 11 percent, else a further stylist colour.
    static UIColor defaultHighlight(const UIColor& color);

    Callback callback_ = [](VLButton&) {};
    Callback releaseCallback_ = [](VLButton&) {};
    bool isHighlighted_ = false;
    UIFont font_ = UIFont::boldSystemFont(24);
    std::string title_;
    UIColor color_ = VLStylist::sharedInstance().nextColor();
    std::optional<UIColor> borderColor_;
    UIColor highlightedColor_ = defaultHighlight(color_);
    CGFloat borderWidth_ = 3;
    std::optional<UIColor> textColor_;
    VLButtonStyle style_ = VLButtonStyle::standard;
};
