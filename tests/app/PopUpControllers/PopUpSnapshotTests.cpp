/*
 * Shows the pop-ups, the information pages and the about screens one after another in a headless
 * window and compares each with a stored picture, first at tablet size, then at phone size. The
 * test body sets the device idiom and the frames, then hands presentEach a callback that runs
 * while a screen is still up. The callback goes through compare, which lays out, draws, looks for
 * text faults and returns the picture's mismatch as text. Screens presented through show also get
 * a placement check before they are dismissed, so the next one starts over the bare root screen.
 */
#include "PopUpTestKit.hpp"

#include "app/PopUpControllers/AboutMeController.hpp"
#include "app/PopUpControllers/InfoController.hpp"
#include "app/PopUpControllers/SeqFreeRunningPopUp.hpp"
#include "app/PopUpControllers/SeqInfoController.hpp"
#include "app/Shell/Storyboards.hpp"

#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"

#include <filesystem>

namespace {

// Pins the fonts before anything asks fontconfig for one.
const bool kFontsPinned = (testkit::pinTestFonts(), true);

struct Profile {
    // Becomes the first part of the picture's name: "pad" and "tempo" give "pad-tempo", so the two
    // sizes have separate references.
    const char* name;
    UIUserInterfaceIdiom idiom;
    CGRect window;
};

class PopUpSnapshots : public PopUpTest {
protected:
    // An empty result means the picture matches. Text faults are reported here with EXPECT, so the
    // comparison still runs after them and one run shows both kinds of failure.
    std::string compare(const std::string& name) {
        (void)kFontsPinned;
        // Three steps up from this source file lead from tests/app/PopUpControllers to tests, so
        // the references lie in tests/fixtures/PopUps. Moving the file to another depth breaks
        // this path.
        const auto folder =
            std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "PopUps";
        window->layoutIfNeeded();
        const auto picture = window->snapshot();
        const auto faults = testkit::textFaults(*window, *picture);
        EXPECT_TRUE(faults.empty()) << name << testkit::faultList(faults);
        return testkit::compareSnapshot(picture, folder, name);
    }
    // Each pop-up as its presenter prepares it, over the root screen.
    void presentEach(const std::function<void(const std::string&)>& check) {
        registerStoryboards(); // as the deliverables start: their fonts and version
        // The popover settings have to be complete before present, and check has to run before
        // dismiss, while the pop-up is still on screen.
        const auto show = [&](const std::shared_ptr<UIViewController>& popUp, const std::string& name, bool popover) {
            if (popover) {
                popUp->setModalPresentationStyle(UIModalPresentationStyle::popover);
                popUp->popoverPresentationController().sourceView = root->view();
                // The anchor spans x 480 to 540 and y 40 to 70 in the root view, which is inside
                // both the 1024 by 768 and the 812 by 375 window.
                popUp->popoverPresentationController().sourceRect = CGRect(480, 40, 60, 30);
                popUp->popoverPresentationController().backgroundColor = UIColor::white(0.067);
            }
            root->present(popUp, false);
            check(name);
            // A pop-up shows everything it holds inside its own view, none over another.
            const bool phone = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
            window->layoutIfNeeded();
            // The pop-up's own bounds in window coordinates are the limit here, which is tighter
            // than the window: an element that sticks out of the pop-up is a fault even if it is
            // still on screen.
            const auto body = popUp->view()->convert(popUp->view()->bounds(), nullptr);
            const auto faults = testkit::placementFaults(*window, *popUp->view(), body);
            EXPECT_TRUE(faults.empty()) << (phone ? "phone-" : "pad-") << name << testkit::faultList(faults);
            popUp->dismiss(false);
        };
        auto tempo = popupkit::instantiate<TempoPopOverController>("PopUps", "TempoPopOverController");
        tempo->tempo = 120.5;
        tempo->setPreferredContentSize(CGSize(460, 190));
        show(tempo, "tempo", true);
        auto settings = popupkit::instantiate<PopUpMIDIController>("PopUps", "PopUpMIDIController");
        settings->delegate = std::static_pointer_cast<MIDISettingsPopOverDelegate>(root);
        settings->userChannelIn = 4;
        settings->midiSources = {std::make_shared<MIDIInput>(MIDIInput{"Keys", true}),
                                 std::make_shared<MIDIInput>(MIDIInput{"Pads", false})};
        settings->setPreferredContentSize(CGSize(660, 330));
        show(settings, "settings", true);
        auto keys = popupkit::instantiate<PopUpKeySettingsController>("PopUps", "PopUpKeySettingsController");
        keys->darkMode = true;
        keys->setPreferredContentSize(CGSize(410, 466));
        show(keys, "keyboard", true);
        auto wheels = popupkit::instantiate<PopUpMODController>("PopUps", "PopUpMODController");
        wheels->pitchBendLowerSemitones = -2;
        wheels->setPreferredContentSize(CGSize(380, 320));
        show(wheels, "wheels", true);
        show(popupkit::instantiate<SeqInfoController>("PopUps", "SeqInfoController"), "sequencer-info", false);
        show(popupkit::instantiate<InfoController>("PopUps", "InfoController"), "information", false);

        // The about screen is added as a child controller, not presented, so the appearance calls
        // are made by hand and in the order UIKit would make them.
        auto about = popupkit::instantiate<AboutController>("About", "AboutController");
        about->conductor = conductor();
        root->addChild(about);
        about->view()->setFrame(root->view()->bounds());
        root->view()->addSubview(about->view());
        about->viewWillAppear(false);
        about->viewDidAppear(false);
        check("about");
        // Opened from the about screen while that is still attached, so it has to come after the
        // "about" check.
        about->showAboutMeController();
        check("about-me");
        about->viewWillDisappear(false);
        // Without this removal the phone round would start with the tablet round's about view
        // still over the root screen.
        about->view()->removeFromSuperview();
        about->removeFromParent();
    }
};

} // namespace

TEST_P(PopUpSnapshots, EachPopUpAndTheAboutScreenMatchTheirReferencesOnPadAndPhone) {
    const Profile profiles[] = {{"pad", UIUserInterfaceIdiom::pad, CGRect(0, 0, 1024, 768)},
                                {"phone", UIUserInterfaceIdiom::phone, CGRect(0, 0, 812, 375)}};
    for (const auto& profile : profiles) {
        // Lives for one round of the loop, so both the layout and the idiom that show reads for
        // its messages belong to this profile.
        UIDeviceIdiomScope idiom(profile.idiom);
        // SetUp sized the root view for the fixture's first window frame, so it has to follow the
        // new one by hand.
        window->setFrame(profile.window);
        root->view()->setFrame(window->bounds());
        presentEach([&](const std::string& name) {
            const auto failure = compare(std::string(profile.name) + "-" + name);
            EXPECT_TRUE(failure.empty()) << failure;
            // The full-screen pages show every element inside the window, none over another.
            if (name == "about" || name == "about-me" || name == "information") {
                // The last subview is the topmost one. The two about pages do not pass through
                // show, so this is their one placement check; "information" gets both.
                const auto faults = testkit::placementFaults(*window, *window->subviews().back());
                EXPECT_TRUE(faults.empty()) << profile.name << "-" << name << testkit::faultList(faults);
            }
        });
    }
}

// The picture names do not contain the deliverable, so a second value here would be compared with
// the same references.
INSTANTIATE_TEST_SUITE_P(Standalone, PopUpSnapshots, ::testing::Values(Deliverable::standalone), deliverableName);
