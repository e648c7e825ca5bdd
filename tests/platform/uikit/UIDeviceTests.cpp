/*
 * Checks the device idiom that tests can override, and the mapping between the fixed design size
 * and a window of another pixel size. The mapping is tested in both directions: a red view is
 * looked up in a snapshot, and a point in the image is turned back into a window point and tapped.
 * Sizes that make no sense have to leave the window as it was.
 */
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class Tapped : public UIView {
public:
    std::vector<CGPoint> at;
    // Recorded in the view's own coordinates, not the window's.
    void touchesBegan(const UITouchSet& t, const UIEvent*) override { at.push_back(t.front()->location(this)); }
};

bool isRed(const UIColor::RGBA& p) {
    return p.red > 0.9 && p.green < 0.1 && p.blue < 0.1 && p.alpha > 0.9;
}

} // namespace

TEST(UIDevice, TheDesktopIsAPadAndTestsCanSetEitherIdiom) {
    EXPECT_EQ(UIDevice::current().userInterfaceIdiom(), UIUserInterfaceIdiom::pad);
    {
        UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
        EXPECT_EQ(UIDevice::current().userInterfaceIdiom(), UIUserInterfaceIdiom::phone);
        {
            UIDeviceIdiomScope pad(UIUserInterfaceIdiom::pad);
            EXPECT_EQ(UIDevice::current().userInterfaceIdiom(), UIUserInterfaceIdiom::pad);
        }
        // Ending the inner scope restores the idiom that was set before it, not the default, so
        // scopes can be nested.
        EXPECT_EQ(UIDevice::current().userInterfaceIdiom(), UIUserInterfaceIdiom::phone);
    }
    EXPECT_EQ(UIDevice::current().userInterfaceIdiom(), UIUserInterfaceIdiom::pad);
}

TEST(UIWindowDesign, TheDesignIsScaledToTheWindowAndInputMappedBack) {
    struct Case {
        const char* name;
        CGSize image;
        CGFloat scale;
        CGPoint offset;
    };
    // The scale is the smaller of the two ratios and the rest is split evenly. For 1024 by 384
    // that is min(1, 0.5) = 0.5; the design becomes 512 wide and leaves 256 on each side.
    const Case cases[] = {
        {"half size", {512, 384}, 0.5, {0, 0}},
        {"wider: bars left and right", {1024, 384}, 0.5, {256, 0}},
        {"taller: bars above and below", {512, 768}, 0.5, {0, 192}},
        {"the design's own size", {1024, 768}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        auto window = UIWindow::headless(CGRect(CGPoint{}, UIDevice::kPadDesignSize));
        auto view = UIView::create<Tapped>(CGRect(512, 384, 512, 384));
        view->setBackgroundColor(UIColor::red());
        window->addSubview(view);
        ASSERT_TRUE(window->setPixelSize(c.image)) << c.name;
        const auto image = window->snapshot();
        ASSERT_EQ(image->pixelWidth(), static_cast<int>(c.image.width)) << c.name;
        const auto at = [&](CGFloat x, CGFloat y) {
            return image->pixel(static_cast<int>(c.offset.x + x * c.scale), static_cast<int>(c.offset.y + y * c.scale));
        };
        // The view fills the design's lower right quarter from (512, 384), so these points lie
        // just inside two opposite corners and just outside the first.
        EXPECT_TRUE(isRed(at(520, 390))) << c.name;
        EXPECT_TRUE(isRed(at(1020, 764))) << c.name;
        EXPECT_FALSE(isRed(at(500, 380))) << c.name;

        const CGPoint imagePoint{c.offset.x + 600 * c.scale, c.offset.y + 400 * c.scale};
        EXPECT_EQ(window->windowPoint(imagePoint), (CGPoint{600, 400})) << c.name;
        UITestInjector(window).tap(window->windowPoint(imagePoint));
        ASSERT_EQ(view->at.size(), 1u) << c.name;
        // The tap at (600, 400) less the view's origin (512, 384) gives (88, 16), whatever the
        // scale.
        EXPECT_EQ(view->at[0], (CGPoint{88, 16})) << c.name;
    }

    auto window = UIWindow::headless(CGRect(0, 0, 100, 100));
    platform::CapturedLog log;
    EXPECT_FALSE(window->setPixelSize({NAN, 10}));
    EXPECT_FALSE(window->setPixelSize({-1, 10}));
    // Both refused sizes are logged and the earlier pixel size stays in force.
    EXPECT_EQ(window->pixelSize(), (CGSize{100, 100}));
    EXPECT_EQ(log.entries().size(), 2u);
}
