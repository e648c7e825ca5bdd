/*
 * Checks where an image view places its image, when it needs drawing again, and how images are
 * found by name. Placement is computed from the view's bounds, the image size and the content
 * mode, and can be read without a window. Drawing is checked through window snapshots, and lookup
 * through a temporary resource folder.
 */
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A plain image of one colour.
std::shared_ptr<const UIImage> swatch(CGSize size, const UIColor& color) {
    return UIGraphicsImageRenderer(size).image([&](CGContext& context) {
        context.setFillColor(color);
        context.fill(CGRect(0, 0, size.width, size.height));
    });
}

} // namespace

TEST(UIImageView, PlacesItsImageByItsContentMode) {
    auto view = UIView::create<UIImageView>(CGRect(0, 0, 100, 50));
    view->setImage(swatch({20, 20}, UIColor::red()));
    struct Case { const char* name; UIViewContentMode mode; CGRect expected; };
    // A 20 by 20 image in a 100 by 50 view: fitting uses the smaller ratio, 2.5, for 50 by 50 with
    // 25 free on each side. Filling uses the larger, 5, for 100 by 100 with 25 cut off above and
    // below. Centring keeps the image's size.
    const Case cases[] = {
        {"scale to fill", UIViewContentMode::scaleToFill, CGRect(0, 0, 100, 50)},
        {"aspect fit", UIViewContentMode::scaleAspectFit, CGRect(25, 0, 50, 50)},
        {"aspect fill", UIViewContentMode::scaleAspectFill, CGRect(0, -25, 100, 100)},
        {"centre", UIViewContentMode::center, CGRect(40, 15, 20, 20)},
    };
    for (const auto& c : cases) {
        view->setContentMode(c.mode);
        EXPECT_EQ(view->imageRect(), c.expected) << c.name;
    }
    view->setImage(nullptr);
    EXPECT_TRUE(view->imageRect().isNull());
}

TEST(UIImageView, DrawsTheImageAndRedrawsOnlyForANewImage) {
    auto window = UIWindow::headless(CGRect(0, 0, 100, 50));
    auto view = UIView::create<UIImageView>(CGRect(0, 0, 100, 50));
    view->setContentMode(UIViewContentMode::scaleAspectFit);
    window->addSubview(view);
    const auto red = swatch({20, 20}, UIColor::red());
    view->setImage(red);
    const auto shown = window->snapshot();
    EXPECT_NEAR(shown->pixel(50, 25).red, 1, 1e-6);
    // The fitted image spans x from 25 to 75, so x = 10 lies in the empty margin.
    EXPECT_EQ(shown->pixel(10, 25).alpha, 0);
    view->setImage(red);
    // The snapshot has drawn the view, so setting the same image again must not mark it for
    // drawing.
    EXPECT_FALSE(view->needsDisplay());
    view->setImage(swatch({20, 20}, UIColor::blue()));
    EXPECT_TRUE(view->needsDisplay());
    EXPECT_NEAR(window->snapshot()->pixel(50, 25).blue, 1, 1e-6);
    EXPECT_FALSE(view->isUserInteractionEnabled());
}

TEST(UIImage, AnImageByNameComesFromTheMainBundlesResourcesAndIsNoneWhenMissing) {
    // The resource directory is shared by the whole process, so the old value is kept and put back
    // before the folder is removed.
    const auto saved = platform::resourceDirectory();
    const auto folder = std::filesystem::path(platform::temporaryDirectory()) / "uikit-named";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(swatch({3, 2}, UIColor::green())->writePNG(folder / "dot_7.png"));
    platform::setResourceDirectory(folder);
    const auto image = UIImage::named("dot_7");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (CGSize{3, 2}));
    // A second lookup returns the same object, not another decoded copy.
    EXPECT_EQ(UIImage::named("dot_7"), image);
    EXPECT_EQ(UIImage::named("dot_8"), nullptr);
    // A name that climbs out of the resource folder finds nothing, just like a missing one.
    EXPECT_EQ(UIImage::named("../dot_7"), nullptr);
    platform::setResourceDirectory(saved);
    std::filesystem::remove_all(folder);
}
