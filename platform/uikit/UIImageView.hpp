#pragma once

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>

// A view that shows one image, placed in its bounds by its content mode: stretched to
// the bounds (`scaleToFill`, the default), scaled uniformly to fit inside them and
// centred (`scaleAspectFit`), scaled uniformly to cover them and centred
// (`scaleAspectFill`, spilling over the bounds unless the view clips), or unscaled and
// centred (`center`). A new image marks the view for drawing; the same image again does
// not. Image views take no touches. Main thread.
class UIImageView : public UIView {
public:
    const std::shared_ptr<const UIImage>& image() const noexcept { return image_; }
    void setImage(std::shared_ptr<const UIImage> image);

    // Where the image is drawn in the bounds for the current content mode; null without an image.
    CGRect imageRect() const;

    void draw(const CGRect& rect) override;
    CGSize intrinsicContentSize() const override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

private:
    std::shared_ptr<const UIImage> image_;
};
