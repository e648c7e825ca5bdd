#pragma once

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>

class Timer;

// A view that shows one image, placed in its bounds by its content mode: stretched to
// the bounds (`scaleToFill`, the default), scaled uniformly to fit inside them and
// centred (`scaleAspectFit`), scaled uniformly to cover them and centred
// (`scaleAspectFill`, spilling over the bounds unless the view clips), or unscaled and
// centred (`center`). A new image marks the view for drawing; the same image again does
// not. Image views take no touches. A template image is drawn in the tint colour. An
// animated image cycles through its frames on the main run loop's clock while the view
// is in a window. Main thread.
class UIImageView : public UIView {
public:
    UIImageView() = default;
    ~UIImageView() override;

    const std::shared_ptr<const UIImage>& image() const noexcept { return image_; }
    void setImage(std::shared_ptr<const UIImage> image);

    // Where the image is drawn in the bounds for the current content mode; null without an image.
    CGRect imageRect() const;

    void draw(const CGRect& rect) override;
    CGSize intrinsicContentSize() const override;
    void didMoveToWindow() override;

    // The frame of an animated image now shown, and whether its timer runs.
    std::size_t currentFrameIndex() const noexcept { return frame_; }
    bool isAnimating() const noexcept { return timer_ != nullptr; }

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

private:
    void updateAnimation();
    // The image drawn now: the animated image's frame, tinted for a template.
    std::shared_ptr<const UIImage> shownImage() const;

    std::shared_ptr<const UIImage> image_;
    std::shared_ptr<Timer> timer_;
    std::size_t frame_ = 0;
};
