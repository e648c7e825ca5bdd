/*
 * Checks a bar that shows a preset name and steps through a list with two arrows, reporting each
 * step to a callback. Taps are injected at fixed points, and the result is read from the reported
 * names and from the texts of a fresh draw. A view must have been drawn before its arrows react,
 * because drawing is what gives them their areas.
 */
#include "framework/UserInterface/VLPresetLoaderView.hpp"

#include "KitViewSnapshots.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 500 by 60 bar: the up arrow's area is x 450...485, y 0...30, the down arrow's y 30...60.
constexpr CGPoint kUp{460, 10}, kDown{460, 50}, kName{250, 30};

// Puts a view on a stage and records what it reports. The members are initialised in the order
// they are declared, so the view is in place before the stage takes it and the record exists
// before either. The callback holds a pointer to this object, so an instance must stay where it
// was built.
struct LoaderStage {
    explicit LoaderStage(std::shared_ptr<VLPresetLoaderView> v) : view(std::move(v)), stage(view, CGRect(0, 0, 500, 60)) {
        view->setCallback([this](const std::string& name) { reported.push_back(name); });
        ui_test::drawn(*view);
    }
    static std::shared_ptr<VLPresetLoaderView> withList(std::vector<std::string> names, int index) {
        // The empty callback is a placeholder; the constructor above replaces it with the
        // recording one.
        return VLPresetLoaderView::create(std::move(names), CGRect(0, 0, 500, 60), UIFont::boldSystemFont(24), 24, index,
                                          [](const std::string&) {});
    }
    std::vector<std::string> texts() { return ui_test::drawn(*view).texts(); }
    std::vector<std::string> reported;
    std::shared_ptr<VLPresetLoaderView> view;
    ui_test::Stage stage;
};

using Names = std::vector<std::string>;

} // namespace

TEST(VLPresetLoaderView, AViewFromAFrameShowsNoneAndItsFirstArrowStepsFromIndexZero) {
    struct Case {
        const char* name;
        CGPoint arrow;
        std::string reported;
    };
    // The view shows no preset but its index is already 0. Down therefore skips the first name and
    // reports the second, while up wraps from 0 to the last.
    const Case cases[] = {{"down", kDown, "Preset Two"}, {"up wraps to the last", kUp, "Preset Three"}};
    for (const Case& c : cases) {
        LoaderStage s(UIView::create<VLPresetLoaderView>(CGRect(0, 0, 500, 60)));
        EXPECT_EQ(s.texts(), (Names{"Preset", "None"})) << c.name;
        EXPECT_EQ(ui_test::fills(ui_test::drawn(*s.view))[1]->color, VLStylist::colorForFalseValue()) << c.name;
        s.stage.inject.tap(c.arrow);
        EXPECT_EQ(s.reported, Names{c.reported}) << c.name;
        EXPECT_EQ(s.texts(), (Names{"Preset", c.reported})) << c.name;
        EXPECT_EQ(ui_test::fills(ui_test::drawn(*s.view))[1]->color, VLStylist::colorForTrueValue()) << c.name;
    }
}

TEST(VLPresetLoaderView, TheArrowsStepThroughTheListAndWrapAtBothEnds) {
    LoaderStage s(LoaderStage::withList({"A", "B", "C"}, 0));
    EXPECT_TRUE(s.view->isPresetLoaded());
    EXPECT_EQ(s.texts()[1], "A");
    // Up from A wraps to C, down wraps back to A, and two more downs reach B and C.
    for (CGPoint p : {kUp, kDown, kDown, kDown}) s.stage.inject.tap(p);
    EXPECT_EQ(s.reported, (Names{"C", "A", "B", "C"}));

    LoaderStage one(LoaderStage::withList({"Only"}, 0));
    // With a single name both arrows wrap onto it, and the name is still reported each time.
    one.stage.inject.tap(kUp);
    one.stage.inject.tap(kDown);
    EXPECT_EQ(one.reported, (Names{"Only", "Only"}));
    EXPECT_FALSE(LoaderStage::withList({"A"}, 1)->isPresetLoaded()) << "an initial index outside the list";
}

TEST(VLPresetLoaderView, ATouchOffTheArrowsReportsNothingAndShowsNoneFromTheNextDraw) {
    LoaderStage s(LoaderStage::withList({"A", "B"}, 1));
    s.stage.inject.tap(kName);
    EXPECT_TRUE(s.reported.empty());
    // Has to be read before texts(), which draws the view itself and so brings out the "None" that
    // the touch left pending.
    EXPECT_FALSE(s.view->needsDisplay()) << "no redraw asked";
    EXPECT_EQ(s.texts()[1], "None");

    // Built without LoaderStage, whose constructor would already have drawn the view.
    auto undrawn = LoaderStage::withList({"A", "B"}, 0);
    std::vector<std::string> reported;
    undrawn->setCallback([&](const std::string& n) { reported.push_back(n); });
    ui_test::Stage stage(undrawn, CGRect(0, 0, 500, 60));
    stage.inject.tap(kDown);
    EXPECT_TRUE(reported.empty()) << "before the first draw no arrow has an area";
}

TEST(VLPresetLoaderView, AMoveAfterLandingOnAnArrowReportsTheNameAgain) {
    LoaderStage s(LoaderStage::withList({"A", "B", "C"}, 0));
    const int id = s.stage.inject.touchDown(kDown);
    // Drawing settles the request made by the touch down, so the needsDisplay() check below can
    // only see the one made by the move.
    ui_test::drawn(*s.view);
    s.stage.inject.touchMove(id, {470, 50});
    EXPECT_TRUE(s.view->needsDisplay());
    // This point is off the arrow, yet it reports B again. The touch down made the only step, from
    // A to B; the two moves repeat the name without stepping further.
    s.stage.inject.touchMove(id, {300, 50});
    s.stage.inject.touchUp(id, {300, 50});
    EXPECT_EQ(s.reported, (Names{"B", "B", "B"}));
}

TEST(VLPresetLoaderView, AListShortenedUnderTheShownNameOrEmptiedShowsNone) {
    LoaderStage s(LoaderStage::withList({"A", "B", "C"}, 2));
    // The index stays at 2, which a list of one name does not have, so the view falls back to
    // "None".
    s.view->setPresets({"A"});
    EXPECT_EQ(s.texts()[1], "None");
    s.view->setPresets({});
    s.stage.inject.tap(kDown);
    EXPECT_TRUE(s.reported.empty());
    EXPECT_EQ(s.texts()[1], "None");
}

TEST(VLPresetLoaderView, LoadedAndEmptyMatchTheirReferences) {
    ui_test::ThemeScope theme(VLTheme::midnight);
    LoaderStage loaded(LoaderStage::withList({"Warm Pad", "Bright Lead"}, 0));
    std::string failure = ui_test::compareKitSnapshot(loaded.stage.window->snapshot(), "preset_loader_loaded");
    EXPECT_TRUE(failure.empty()) << failure;
    LoaderStage empty(LoaderStage::withList({}, 0));
    failure = ui_test::compareKitSnapshot(empty.stage.window->snapshot(), "preset_loader_empty");
    EXPECT_TRUE(failure.empty()) << failure;
}
