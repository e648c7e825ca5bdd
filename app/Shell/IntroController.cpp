/*
 * Builds a page with a title, wrapped playing instructions and a Close button, all within
 * loadView. Frames are worked out from kSize and autoresizing masks then adapt them, so the page
 * suits both its preferred size and a wider window. The button leads to closeTapped, which
 * dismisses the page.
 */
#include "app/Shell/IntroController.hpp"

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UILabel.hpp"

namespace {

// The adjacent literals join into one string, so the blank at the end of a piece keeps the words
// apart.
constexpr const char* kHowToPlay =
    "Play the keys at the bottom, or any MIDI keyboard. The pads on the left bend the pitch and move the "
    "modulation wheel. The buttons at the top open the sound panels; tap the display to browse the presets. "
    "Hold keeps the notes sounding, and the arrows step through the presets.";

} // namespace

void IntroController::loadView() {
    setPreferredContentSize(kSize);
    auto root = UIView::create(CGRect(CGPoint{}, kSize));
    root->setBackgroundColor(UIColor(0.12, 0.12, 0.13, 1));
    setView(root);

    auto title = UIView::create<UILabel>(CGRect(24, 24, kSize.width - 48, 40));
    title->setText("Primara Pixtorn");
    title->setFont(UIFont::boldSystemFont(26));
    title->setTextColor(UIColor(0.95, 0.95, 0.95, 1));
    title->setTextAlignment(NSTextAlignment::center);
    // Presented over the whole window, the page spans the window's width.
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    root->addSubview(title);
    titleLabel_ = title;

    // The width less 64 leaves a margin of 32 on both sides, which the flexible width preserves as
    // the page grows.
    auto text = UIView::create<UILabel>(CGRect(32, 84, kSize.width - 64, 180));
    text->setText(kHowToPlay);
    // Zero lifts the limit on lines; a UILabel otherwise shows a single one.
    text->setNumberOfLines(0);
    text->setFont(UIFont::systemFont(15));
    text->setTextColor(UIColor(0.8, 0.8, 0.8, 1));
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    root->addSubview(text);
    howToPlayLabel_ = text;

    // Half of the width left over centres the button; starting 72 above the bottom with a height
    // of 44 leaves 28 points below it.
    auto close = UIView::create<UIButton>(CGRect((kSize.width - 140) / 2, kSize.height - 72, 140, 44));
    close->setTitle(std::string("Close"), UIControlStateNormal);
    close->setBackgroundColor(UIColor(0.26, 0.26, 0.28, 1));
    close->layer().setCornerRadius(6);
    // With both side margins flexible, extra width is shared between them and the button stays
    // centred at 140 points.
    close->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    root->addSubview(close);
    closeButton_ = close;
    // Weak, because the button belongs to this controller's view and a strong capture would keep
    // the page alive after it closes.
    std::weak_ptr<IntroController> weak = std::static_pointer_cast<IntroController>(shared_from_this());
    close->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->closeTapped();
    });
}

void IntroController::closeTapped() {
    dismiss(true);
}
