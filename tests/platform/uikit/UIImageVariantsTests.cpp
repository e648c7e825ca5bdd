/*
 * Checks images derived from other images: mirrored, tinted and animated. Small images are drawn
 * in code so that single pixels can be compared, and an animated one is shown by an image view
 * whose frames follow a virtual clock, advanced by hand.
 */
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A 4 by 2 image whose left half is opaque red and right half transparent.
std::shared_ptr<const UIImage> halfRed() {
    return UIGraphicsImageRenderer(CGSize{4, 2}).image([](CGContext& c) {
        c.setFillColor(UIColor::red());
        c.fill(CGRect(0, 0, 2, 2));
    });
}

std::shared_ptr<const UIImage> solid(const UIColor& colour) {
    return UIGraphicsImageRenderer(CGSize{2, 2}).image([&](CGContext& c) {
        c.setFillColor(colour);
        c.fill(CGRect(0, 0, 2, 2));
    });
}

} // namespace

TEST(UIImageVariants, AFlippedImageMirrorsItsColumnsAndATemplateIsTintedThroughItsAlpha) {
    const auto image = halfRed();
    const auto flipped = image->withHorizontallyFlippedOrientation();
    // The mirror swaps columns 0 and 3, so the transparent half is now on the left and the red on
    // the right.
    EXPECT_EQ(flipped->pixel(0, 0).alpha, 0);
    EXPECT_NEAR(flipped->pixel(3, 1).red, 1, 1e-6);
    const auto tinted = image->withRenderingMode(UIImage::RenderingMode::alwaysTemplate)->tinted(UIColor::whiteColor());
    // White has green where the original red had none, which shows that the tint replaces the
    // colour and keeps the alpha.
    EXPECT_NEAR(tinted->pixel(0, 0).green, 1, 1e-6);
    EXPECT_EQ(tinted->pixel(3, 0).alpha, 0);
    // The variants are new images; the source keeps its own rendering mode.
    EXPECT_EQ(image->renderingMode(), UIImage::RenderingMode::automatic);
}

TEST(UIImageVariants, AnAnimatedImageCyclesItsFramesOnTheClockOnlyWhileInAWindow) {
    VirtualClock clock;
    const auto animated = UIImage::animatedImage({solid(UIColor::red()), solid(UIColor::green()), solid(UIColor::blue())}, 0.3);
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->images().size(), 3u);
    EXPECT_EQ(UIImage::animatedImage({}, 1), nullptr);
    auto view = UIView::create<UIImageView>(CGRect(0, 0, 2, 2));
    view->setImage(animated);
    EXPECT_FALSE(view->isAnimating());
    auto window = UIWindow::headless(CGRect(0, 0, 10, 10));
    window->addSubview(view);
    EXPECT_TRUE(view->isAnimating());
    // Three frames in 0.3 seconds last 0.1 each, so 0.25 falls in frame 2. At 0.35 the cycle has
    // started again and frame 0 shows.
    clock.advance(0.25);
    EXPECT_EQ(view->currentFrameIndex(), 2u);
    clock.advance(0.1);
    EXPECT_EQ(view->currentFrameIndex(), 0u);
    view->removeFromSuperview();
    EXPECT_FALSE(view->isAnimating());
}
