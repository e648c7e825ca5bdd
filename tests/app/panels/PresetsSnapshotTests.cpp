/*
 * Renders the presets screen and the save pop-over into headless windows and compares each picture
 * with stored references. Each comparison returns a string that is empty on success, so a failed
 * expectation prints the faults themselves. For the screen, one layout and one snapshot feed both
 * the reference comparison and the text and placement checks. The fixture's virtual clock must be
 * settled after a mode change, before the picture is taken.
 */
#include "PresetsFixture.hpp"

#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"

#include <filesystem>

namespace {

// The comma expression pins the fonts during static initialisation, before a test body can measure
// or draw text.
const bool kFontsPinned = (testkit::pinTestFonts(), true);

std::string matches(const std::shared_ptr<const UIImage>& image, const std::string& name) {
    (void)kFontsPinned;
    // Three parents up from this source lead from tests/app/panels to tests, so the references lie
    // in tests/fixtures/PresetsController.
    const auto folder = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "PresetsController";
    return testkit::compareSnapshot(image, folder, name, 0.01);
}

// Every text the window shows whole, readable and, on a button, where its alignment puts it;
// every element inside the window and none over another. Empty when so.
std::string seenWhole(UIWindow& window, const std::shared_ptr<const UIImage>& picture, const std::string& name) {
    auto faults = testkit::textFaults(window, *picture);
    // The last subview is the view the test added last, so placement is judged within the screen
    // under test.
    for (auto& f : testkit::placementFaults(window, *window.subviews().back())) faults.push_back(f);
    return faults.empty() ? "" : name + testkit::faultList(faults);
}

// The window against its reference, and seen whole.
std::string matches(UIWindow& window, const std::string& name) {
    window.layoutIfNeeded();
    const auto picture = window.snapshot();
    return matches(picture, name) + seenWhole(window, picture, name);
}

struct Profile {
    const char* name;
    UIUserInterfaceIdiom idiom;
    CGSize size;
};

const Profile kProfiles[] = {{"pad", UIUserInterfaceIdiom::pad, {1024, 440}}, {"phone", UIUserInterfaceIdiom::phone, {667, 300}}};

} // namespace

TEST_F(PresetsScreen, TheScreenMatchesItsReferencesInBothProfiles) {
    for (const Profile& p : kProfiles) {
        // The idiom is set before the storyboard builds the screen and lasts until the iteration
        // ends.
        UIDeviceIdiomScope idiom(p.idiom);
        show(p.size);
        load("B1");
        showNamed("All");
        EXPECT_EQ(matches(*window, std::string("all-") + p.name), "") << p.name;
        showNamed("Bank B");
        EXPECT_EQ(matches(*window, std::string("bank-strip-") + p.name), "") << p.name;
        showNamed("Favorites");
        EXPECT_EQ(matches(*window, std::string("favorites-") + p.name), "") << p.name;
        showNamed("Bank A");
        screen->toggleReorderMode();
        settle();
        EXPECT_EQ(matches(*window, std::string("editing-") + p.name), "") << p.name;
        screen->toggleReorderMode();
        // Editing the description puts its two buttons in the toolbar's place.
        screen->textViewDidBeginEditing(*screen->presetDescriptionField.lock());
        settle();
        EXPECT_FALSE(screen->doneEditingButton.lock()->isHidden()) << p.name;
        // This state has no reference picture; the name only labels the faults found.
        EXPECT_EQ(seenWhole(*window, window->snapshot(), std::string("describing-") + p.name), "");
        screen.reset();
        window.reset();
    }
}

TEST_F(PresetsScreen, TheSavePopOversThreeIconsMatchTheirReferences) {
    auto pop = UIStoryboard::named("PresetsPanel")->instantiateViewController<PresetSavePopOver>("PresetSavePopOver");
    pop->presetName = "Pad";
    window = UIWindow::headless(CGRect(0, 0, 520, 360));
    window->addSubview(pop->view());
    pop->viewWillAppear(false);
    settle(1.0);
    struct Case {
        const char* name;
        bool copy;
        bool warning;
    } cases[] = {{"save-copy-icon", false, false}, {"save-check-icon", true, false}, {"save-warning-icon", false, true}};
    // One pop-over serves the three cases, so both flags are written each time before the icon is
    // updated.
    for (const Case& c : cases) {
        pop->shouldMakeNewCopy = c.copy;
        pop->shouldShowWarning = c.warning;
        pop->updateCopyIcon();
        EXPECT_EQ(matches(*window, c.name), "") << c.name;
    }
}
