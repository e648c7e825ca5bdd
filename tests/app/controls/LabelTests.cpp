/*
 * Checks label classes whose look follows a rotation, the main bundle's version entries or
 * archived values. Views are built with a frame or from a coder, and the second way also shows
 * which archived values make the build fail with a null result. The version tests swap the
 * bundle's dictionary before they make a label, since the main bundle is shared by the whole
 * process.
 */
#include "app/controls/KeyboardContainer.hpp"
#include "app/controls/RotatableLabel.hpp"
#include "app/controls/TitleLabel.hpp"
#include "app/controls/VersionLabel.hpp"

#include "platform/foundation/Bundle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Gives the main bundle an information dictionary for one test and takes it back after.
class BundleInfo {
public:
    // The old dictionary is saved in the initializer list, before the body overwrites it. Keep the
    // object in a named variable: a temporary would restore the dictionary at the end of its own
    // statement.
    explicit BundleInfo(std::optional<PropertyListDictionary> info) : saved_(Bundle::main().infoDictionary()) {
        Bundle::main().setInfoDictionary(std::move(info));
    }
    ~BundleInfo() { Bundle::main().setInfoDictionary(saved_); }

private:
    std::optional<PropertyListDictionary> saved_;
};

} // namespace

TEST(RotatableLabel, ARotationReplacesTheTransformAboutTheCentreAndReadsBackAsZero) {
    auto label = UIView::create<RotatableLabel>(CGRect(0, 0, 100, 20));
    label->setTransform(CGAffineTransform::scale(2, 2));
    // The earlier scale must vanish: were the rotation combined with it, b would be 2 instead of
    // 1. The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance.
    label->setRotation(90);
    const CGAffineTransform t = label->transform();
    EXPECT_NEAR(t.a, 0, 1e-12);
    EXPECT_NEAR(std::fabs(t.b), 1, 1e-12);
    EXPECT_EQ(label->rotation(), 0);
    EXPECT_EQ(label->center(), (CGPoint{50, 10}));
    // A quarter turn about the centre (50, 10) turns the 100 by 20 frame into one of 20 by 100.
    const CGRect turned = label->frame();
    EXPECT_NEAR(turned.size.width, 20, 1e-9);
    EXPECT_NEAR(turned.size.height, 100, 1e-9);
    label->setRotation(0);
    EXPECT_EQ(label->transform(), CGAffineTransform());
    EXPECT_EQ(label->rotation(), 0);
    auto archived = UIView::fromArchive<RotatableLabel>(NSCoder{{"frame", CGRect(0, 0, 10, 10)}, {"rotation", 180.0}});
    ASSERT_NE(archived, nullptr);
    EXPECT_NEAR(archived->transform().a, -1, 1e-12);
    // A rotation that is not a number makes the whole build fail.
    EXPECT_EQ(UIView::fromArchive<RotatableLabel>(NSCoder{{"rotation", std::nan("")}}), nullptr);
}

TEST(SimpleLabels, ThePlainClassesAreFoundByType) {
    auto panel = UIView::create(CGRect(0, 0, 100, 100));
    panel->addSubview(UIView::create<TitleLabel>(CGRect(0, 0, 10, 10)));
    panel->addSubview(UIView::create<KeyboardContainer>(CGRect(0, 0, 10, 10)));
    int titles = 0, containers = 0;
    for (const auto& v : panel->subviews()) {
        // A failed cast adds 0, so a count of 1 also shows that neither class derives from the
        // other.
        titles += dynamic_cast<TitleLabel*>(v.get()) != nullptr;
        containers += dynamic_cast<KeyboardContainer*>(v.get()) != nullptr;
    }
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(containers, 1);
}

TEST(VersionLabel, ShowsTheVersionAndBuildAsItsSwitchesSay) {
    BundleInfo info(PropertyListDictionary{{"CFBundleShortVersionString", PropertyListValue(std::string("2.3"))},
                                           {"CFBundleVersion", PropertyListValue(std::string("45"))}});
    auto label = UIView::create<VersionLabel>(CGRect(0, 0, 200, 30));
    EXPECT_EQ(label->textLabel()->text(), "VERSION: 2.3");
    label->setShowBuild(true);
    EXPECT_EQ(label->textLabel()->text(), "VERSION: 2.3-45");
    label->setShowVersionText(false);
    EXPECT_EQ(label->textLabel()->text(), "2.3-45");
    label->setFontColour(UIColor::red());
    EXPECT_EQ(label->textLabel()->textColor(), UIColor::red());
    EXPECT_EQ(label->textLabel()->text(), "2.3-45");
    label->layoutIfNeeded();
    EXPECT_EQ(label->textLabel()->frame(), CGRect(0, 0, 200, 30));
    EXPECT_EQ(label->textLabel()->textAlignment(), NSTextAlignment::center);
}

TEST(VersionLabel, ABundleWithoutVersionsShowsNotAvailableAndArchivedValuesApplyAfterSetUp) {
    BundleInfo info(std::nullopt);
    auto label = UIView::fromArchive<VersionLabel>(NSCoder{{"frame", CGRect(0, 0, 120, 20)}, {"showBuild", true},
                                                           {"fontSize", 12.0}, {"fontColour", UIColor::blue()}});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textLabel()->text(), "VERSION: n/a-n/a");
    EXPECT_EQ(label->fontSize(), 12);
    EXPECT_EQ(label->textLabel()->textColor(), UIColor::blue());
    EXPECT_EQ(label->subviews().size(), 1u);
    label->setFontSize(std::nan(""));
    // NaN is ignored and the archived size stays.
    EXPECT_EQ(label->fontSize(), 12);
    // A number where a switch is expected fails the build rather than being read as true.
    EXPECT_EQ(UIView::fromArchive<VersionLabel>(NSCoder{{"showBuild", 3.0}}), nullptr);
}
