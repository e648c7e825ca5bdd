#include "RootScreenFixture.hpp"

#include "app/PopUpControllers/MailingListService.hpp"
#include "app/controls/KeyboardContainer.hpp"
#include "app/controls/ParameterController.hpp"
#include "app/controls/ParameterTextButton.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/RecordButton.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/controls/TopNavButton.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UILabel.hpp"

#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <tuple>

using namespace rootscreen_test;

namespace {

std::filesystem::path fixtures() {
    testkit::pinTestFonts();
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "ParentController";
}

// One thing the root screen presents, and how a player (or the screen's own code) brings it up.
struct Presentation {
    const char* name;
    bool standaloneOnly;
    std::function<void(ParentController&)> show;
};

class RootScreenSnapshots : public RootScreenTest {
protected:
    // The screen of a flavour: the program's makes its own engine owner; the plug-in's is handed
    // its unit's before it appears, as the plug-in's view controller does.
    void openFlavour(Deliverable deliverable) {
        if (deliverable == Deliverable::standalone) {
            open();
            return;
        }
        open(Deliverable::plugIn, false);
        plugInOwner = Conductor::create(Deliverable::plugIn);
        screen->setConductor(plugInOwner);
        screen->passConductorToPanels();
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
        settle(1.0);
        if (screen->presentedViewController()) screen->dismiss(false);
        settle();
    }
    void closeFlavour() {
        if (screen->presentedViewController()) screen->dismiss(false);
        settle();
        if (screen->conductor()) screen->conductor()->midi->removeListener(*screen);
        screen->view()->removeFromSuperview();
        screen.reset();
        plugInOwner.reset();
    }
    void expectSnapshot(const std::string& name) {
        // Presentations animate for up to half a second; the display's idle check runs meanwhile.
        settle(0.6);
        window->layoutIfNeeded();
        const auto picture = window->snapshot();
        const std::string failure = testkit::compareSnapshot(picture, fixtures(), name);
        EXPECT_TRUE(failure.empty()) << failure;
        const auto faults = testkit::textFaults(*window, *picture);
        EXPECT_TRUE(faults.empty()) << name << testkit::faultList(faults);
    }

    // The screen's own views lie inside the window, and none of its labels, buttons and
    // pictures lies over another (the panels' tests check the panel shown).
    void expectPlacedInside(const std::string& name) {
        window->layoutIfNeeded();
        const auto faults =
            testkit::placementFaults(*window, *screen->view(), screen->topContainerView.lock().get());
        EXPECT_TRUE(faults.empty()) << name << testkit::faultList(faults);
    }

    // Everything the root screen presents, and how a player (or the screen's own code) brings it up.
    std::vector<Presentation> presentations() {
        const auto tapped = [this](auto outlet) {
            return [this, outlet](ParentController& s) { tap((s.*outlet).lock()); };
        };
        return {
            {"screen", false, [](ParentController&) {}},
            {"save", false, tapped(&ParentController::saveButton)},
            {"tempo", false, tapped(&ParentController::tempoLabel)},
            {"keyboard-settings", false, tapped(&ParentController::configureKeyboardButton)},
            {"midi-settings", false, tapped(&ParentController::settingsButton)},
            {"wheels", false, [](ParentController& s) { s.performSegue("SegueToMod", &s); }},
            {"panic-alert", false, tapped(&ParentController::midiPanicButton)},
            {"sign-in", true, [](ParentController& s) { s.performSegue("SegueToEmail", &s); }},
            {"email-confirmation", true, [](ParentController& s) { s.confirmEmailChange("a@b.example"); }},
            {"email-prompt", true,
             [](ParentController& s) { s.promptForEmail("unknown", "Your Email", "Enter your best email address"); }},
            {"invalid-email-alert", true, [](ParentController& s) { s.showInvalidEmailAlert(); }},
            {"review-alert", true, [](ParentController& s) { s.reviewPopUp(); }},
            {"mailing-list-congratulations", true,
             [](ParentController& s) {
                 MailingListService::showSignUpCongratulations(
                     std::static_pointer_cast<UIViewController>(s.shared_from_this()));
             }},
        };
    }

    std::shared_ptr<Conductor> plugInOwner;
};

const char* flavourName(Deliverable deliverable) {
    return deliverable == Deliverable::standalone ? "standalone" : "plugin";
}

} // namespace

TEST_F(RootScreenSnapshots, BothFlavoursAndEachPopOverAndAlertMatchTheirReferences) {
    UIDeviceIdiomScope pad(UIUserInterfaceIdiom::pad);
    for (auto deliverable : {Deliverable::standalone, Deliverable::plugIn}) {
        openFlavour(deliverable);
        for (const auto& presentation : presentations()) {
            if (presentation.standaloneOnly && deliverable != Deliverable::standalone) continue;
            SCOPED_TRACE(std::string(flavourName(deliverable)) + " " + presentation.name);
            presentation.show(*screen);
            expectSnapshot(std::string(flavourName(deliverable)) + "-" + presentation.name);
            if (std::string(presentation.name) == "screen") expectPlacedInside(flavourName(deliverable));
            if (screen->presentedViewController()) screen->dismiss(false);
            settle();
        }
        closeFlavour();
    }
}

TEST_F(RootScreenSnapshots, OnAPhoneEveryPresentationShowsItsTextsWholeAndReadable) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    window->setFrame(CGRect(0, 0, 812, 375));
    for (auto deliverable : {Deliverable::standalone, Deliverable::plugIn}) {
        openFlavour(deliverable);
        for (const auto& presentation : presentations()) {
            if (presentation.standaloneOnly && deliverable != Deliverable::standalone) continue;
            const std::string name = std::string(flavourName(deliverable)) + "-" + presentation.name;
            presentation.show(*screen);
            settle(0.6);
            window->layoutIfNeeded();
            const auto picture = window->snapshot();
            const auto faults = testkit::textFaults(*window, *picture);
            EXPECT_TRUE(faults.empty()) << name << testkit::faultList(faults);
            if (std::string(presentation.name) == "screen") expectPlacedInside(name);
            // The save pop-over has a layout of its own on a phone.
            if (name == "standalone-save") {
                const std::string failure = testkit::compareSnapshot(picture, fixtures(), "phone-save");
                EXPECT_TRUE(failure.empty()) << failure;
            }
            // A pop-over the screen presents fits the phone's window: all it holds lies inside it.
            if (const auto shown = screen->presentedViewController();
                shown && shown->modalPresentationStyle() == UIModalPresentationStyle::popover) {
                const auto faults = testkit::placementFaults(*window, *shown->view(), shown->view()->frameInWindow());
                EXPECT_TRUE(faults.empty()) << name << testkit::faultList(faults);
            }
            if (screen->presentedViewController()) screen->dismiss(false);
            settle();
        }
        closeFlavour();
    }
}

TEST_F(RootScreenSnapshots, TheIntroductionOfTheFirstRunMatchesItsReference) {
    UIDeviceIdiomScope pad(UIUserInterfaceIdiom::pad);
    open(Deliverable::standalone, true, true);
    ASSERT_TRUE(screen->presentedViewController()) << "the first run shows the introduction";
    expectSnapshot("standalone-introduction");
}

TEST_F(RootScreenSnapshots, ThePhonesThreeKeyboardHeightsMatchTheirReferences) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    window->setFrame(CGRect(0, 0, 812, 375));
    open();
    settle(1.5); // the phone starts at the middle height
    expectSnapshot("phone-keyboard-middle");
    expectPlacedInside("phone-keyboard-middle");
    for (const char* height : {"phone-keyboard-hidden", "phone-keyboard-full"}) {
        tap(screen->hideKeyboardButton.lock());
        expectSnapshot(height);
        expectPlacedInside(height);
    }
}

namespace {

// The views below `panel` that show (inside the clipping views above them) over `cover`,
// each described in a line.
std::vector<std::string> viewsUnder(const UIView& panel, const CGRect& cover, const std::string& what) {
    std::vector<std::string> faults;
    const std::function<void(const UIView&, const CGRect&)> visit = [&](const UIView& view, const CGRect& clip) {
        if (view.isHidden() || view.alpha() <= 0.01) return;
        const CGRect shown = view.frameInWindow().intersection(clip);
        if (shown.isNull() || shown.isEmpty()) return;
        const CGRect under = shown.intersection(cover);
        if (!under.isNull() && under.width() > 1 && under.height() > 1) {
            const auto* label = dynamic_cast<const UILabel*>(&view);
            std::ostringstream line;
            line << (label ? "\"" + label->text() + "\"" : std::string("a view")) << " at (" << std::lround(shown.minX())
                 << ' ' << std::lround(shown.minY()) << ' ' << std::lround(shown.width()) << ' '
                 << std::lround(shown.height()) << ") lies under " << what;
            faults.push_back(line.str());
        }
        const CGRect inner = view.clipsToBounds() ? shown : clip;
        for (const auto& sub : view.subviews()) visit(*sub, inner);
    };
    const auto parent = panel.superview();
    visit(panel, parent && parent->clipsToBounds() ? parent->frameInWindow() : CGRect(-1e9, -1e9, 2e9, 2e9));
    return faults;
}

} // namespace

// On a phone the control row and the keyboard rise into the panel area at the middle and the
// full keyboard height; at each of the three heights nothing of the panel shown lies under them.
TEST_F(RootScreenSnapshots, OnAPhoneNoPanelLiesUnderTheControlRowOrTheKeyboardAtAnyKeyboardHeight) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    window->setFrame(CGRect(0, 0, 812, 375));
    open();
    settle(1.5); // the phone starts at the middle height; each press brings the next
    screen->moreController()->didShowTips = true;
    screen->seqController()->didShowTips = true;
    const auto row = screen->settingsButton.lock()->superview();
    const auto keyboardArea = screen->keyboardContainerView.lock()->superview();
    for (const char* height : {"middle", "normal", "full"}) {
        for (auto [name, panel] : {std::pair{"main", ChildView::mainView}, std::pair{"layers", ChildView::moreView},
                                   std::pair{"fx", ChildView::fxView}, std::pair{"seq", ChildView::seqView},
                                   std::pair{"presets", ChildView::presetsView}, std::pair{"about", ChildView::aboutView}}) {
            screen->showChildPanel(panel);
            settle(0.6);
            window->layoutIfNeeded();
            const auto& shown = *screen->topContainerView.lock()->subviews().front();
            auto faults = viewsUnder(shown, row->frameInWindow(), "the control row");
            for (auto& fault : viewsUnder(shown, keyboardArea->frameInWindow(), "the keyboard")) faults.push_back(fault);
            if (faults.size() > 6) faults.resize(6);
            EXPECT_TRUE(faults.empty()) << height << " keyboard, " << name << testkit::faultList(faults);
        }
        screen->showChildPanel(ChildView::mainView);
        tap(screen->hideKeyboardButton.lock());
        settle(0.6);
    }
}

namespace {

// The smallest size, in points on the screen, a panel's text is drawn at on a phone.
constexpr CGFloat kSmallestPhoneText = 8;

// Whether `view` and every view above it show.
bool showsOnScreen(const UIView& view) {
    for (const UIView* v = &view; v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0.01) return false;
    return true;
}

// A panel's control: a knob, a switch, a button or a value label the player works.
bool isControl(const UIView& view) {
    return dynamic_cast<const UIControl*>(&view) || dynamic_cast<const ParameterController*>(&view);
}

// What keeps a panel's texts unreadable or its controls apart on the screen: a text drawn
// below kSmallestPhoneText (its font's size by the scale the views above it draw it at), or
// below its own font's size where that is smaller, a
// control outside the box it stands in, and two controls over one another (neither inside
// the other), each described in a line.
std::vector<std::string> readabilityFaults(const UIView& panel) {
    std::vector<std::string> faults;
    std::vector<const UIView*> controls;
    const auto describe = [](const std::string& what, const CGRect& r) {
        std::ostringstream line;
        line << what << " at (" << std::lround(r.minX()) << ' ' << std::lround(r.minY()) << ' ' << std::lround(r.width())
             << ' ' << std::lround(r.height()) << ')';
        return line.str();
    };
    const std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (view.isHidden() || view.alpha() <= 0.01) return;
        const CGRect frame = view.frameInWindow();
        if (const auto* label = dynamic_cast<const UILabel*>(&view); label && !label->text().empty()) {
            const CGFloat scale = view.bounds().height() > 0 ? frame.height() / view.bounds().height() : 1;
            // A panel whose phone size for a text is smaller than the smallest keeps its own.
            const CGFloat drawn = label->fittedFont().pointSize() * scale;
            if (drawn < std::min(kSmallestPhoneText, label->font().pointSize()) - 0.05)
                faults.push_back(describe("\"" + label->text() + "\"", frame) + " draws at " +
                                 std::to_string(drawn) + " pt");
        }
        if (isControl(view)) {
            controls.push_back(&view);
            if (const auto box = view.superview(); box && &view != &panel &&
                                                   !box->frameInWindow().insetBy(-0.5, -0.5).contains(frame))
                faults.push_back(describe("a control", frame) + " reaches outside its box " +
                                 describe("", box->frameInWindow()));
        }
        for (const auto& sub : view.subviews()) visit(*sub);
    };
    visit(panel);
    const auto within = [](const UIView* inner, const UIView* outer) {
        for (auto v = inner->superview(); v; v = v->superview())
            if (v.get() == outer) return true;
        return false;
    };
    for (std::size_t a = 0; a < controls.size(); ++a)
        for (std::size_t b = a + 1; b < controls.size(); ++b) {
            if (within(controls[a], controls[b]) || within(controls[b], controls[a])) continue;
            const CGRect common = controls[a]->frameInWindow().intersection(controls[b]->frameInWindow());
            if (!common.isNull() && common.width() > 1 && common.height() > 1)
                faults.push_back(describe("a control", controls[a]->frameInWindow()) + " and " +
                                 describe("a control", controls[b]->frameInWindow()) + " overlap");
        }
    return faults;
}

} // namespace

// The faults of `faults` (each reading "..." at (x y w h): ...) whose text lies in `area`.
std::vector<std::string> faultsWithin(const std::vector<std::string>& faults, const CGRect& area) {
    std::vector<std::string> inside;
    for (const auto& fault : faults) {
        double x = 0, y = 0, w = 0, h = 0;
        const auto at = fault.find("\" at (");
        if (at == std::string::npos ||
            std::sscanf(fault.c_str() + at + 6, "%lf %lf %lf %lf", &x, &y, &w, &h) != 4 ||
            area.intersects(CGRect(x, y, w, h)))
            inside.push_back(fault);
    }
    return inside;
}

// At a phone's middle keyboard height each panel lays itself out in the space left above the
// control row: it shows, its texts draw at least at the phone's smallest text size, and its
// controls stay inside their boxes and that space, none over another, their texts whole. On
// the narrower phones the panels whose rows need the tall phone's width show their layout
// scaled into the space instead: only their place is checked.
TEST_F(RootScreenSnapshots, AtAPhonesMiddleKeyboardHeightEachPanelIsLaidOutReadableAboveTheControlRow) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    for (const CGSize phoneSize : {CGSize{812, 375}, CGSize{736, 414}, CGSize{667, 375}}) {
        const bool tall = phoneSize.width >= 812;
        const std::string size = std::to_string(std::lround(phoneSize.width));
        SCOPED_TRACE(size + " points wide");
        window->setFrame(CGRect(0, 0, phoneSize.width, phoneSize.height));
        open();
        settle(1.5); // the phone starts at the middle height
        screen->moreController()->didShowTips = true;
        screen->seqController()->didShowTips = true;
        // The second layer plays its oscillator: the layers panel shows its waveform and pulse width too.
        screen->conductor()->parameter(BaseParameter::layer2OscMode)->param->setValue(0);
        settle(0.1);
        const auto container = screen->topContainerView.lock();
        const auto row = screen->settingsButton.lock()->superview();
        for (auto [name, panel, narrow] : {std::tuple{"main", ChildView::mainView, true},
                                           std::tuple{"layers", ChildView::moreView, false},
                                           std::tuple{"fx", ChildView::fxView, true},
                                           std::tuple{"seq", ChildView::seqView, false},
                                           std::tuple{"presets", ChildView::presetsView, false},
                                           std::tuple{"about", ChildView::aboutView, true}}) {
            SCOPED_TRACE(name);
            screen->showChildPanel(panel);
            settle(0.6);
            window->layoutIfNeeded();
            const CGRect panelArea = container->frameInWindow();
            const CGRect space(panelArea.minX(), panelArea.minY(), panelArea.width(),
                               row->frameInWindow().minY() - panelArea.minY());
            ASSERT_GT(space.height(), 60) << "the middle height leaves the panels room";
            const auto& shown = container->subviews().front();
            ASSERT_TRUE(showsOnScreen(*shown)) << name << " shows";
            const bool scaled = !tall && !narrow;
            auto faults = scaled ? std::vector<std::string>{} : readabilityFaults(*shown);
            for (auto& fault : testkit::placementFaults(*window, *shown, space)) faults.push_back(fault);
            const auto picture = window->snapshot();
            if (const char* gallery = std::getenv("VELORA_GALLERY_DIR"); gallery && *gallery) {
                const auto folder = std::filesystem::path(gallery) / "ParentController";
                std::filesystem::create_directories(folder);
                picture->writePNG(folder / ("phone-" + size + "-middle-" + name + ".png"));
            }
            // The panel's own texts: the control row's are the screen's other tests' business.
            if (!scaled)
                for (auto& fault : faultsWithin(testkit::textFaults(*window, *picture), space)) faults.push_back(fault);
            if (faults.size() > 12) faults.resize(12);
            EXPECT_TRUE(faults.empty()) << size << " " << name << testkit::faultList(faults);
            // The panels laid out in the tall phone's low space look as their references show
            // (the main panel's is the screen's own at the middle height).
            if (tall && !scaled && panel != ChildView::mainView) {
                const std::string failure =
                    testkit::compareSnapshot(picture, fixtures(), std::string("phone-middle-") + name);
                EXPECT_TRUE(failure.empty()) << failure;
            }
        }
        closeFlavour();
    }
}

// On each phone the control row's titles and labels show whole at the middle and the normal
// keyboard height.
TEST_F(RootScreenSnapshots, OnEachPhoneTheControlRowShowsItsTextsWhole) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    for (const CGSize phoneSize : {CGSize{812, 375}, CGSize{736, 414}, CGSize{667, 375}}) {
        const std::string size = std::to_string(std::lround(phoneSize.width));
        window->setFrame(CGRect(0, 0, phoneSize.width, phoneSize.height));
        open();
        settle(1.5); // the phone starts at the middle height; one press brings the normal one
        for (const char* height : {"middle", "normal"}) {
            window->layoutIfNeeded();
            const auto picture = window->snapshot();
            const auto row = screen->settingsButton.lock()->superview();
            const auto faults = faultsWithin(testkit::textFaults(*window, *picture), row->frameInWindow());
            EXPECT_TRUE(faults.empty()) << size << " " << height << testkit::faultList(faults);
            tap(screen->hideKeyboardButton.lock());
            settle(0.6);
        }
        closeFlavour();
    }
}

// On a phone each panel of the panel area, and each screen a panel lays over itself, keeps its
// boxes, knobs, labels and buttons inside the space the root screen gives it above the control
// row (the keyboard at its normal height), none over another, its texts whole.
TEST_F(RootScreenSnapshots, OnAPhoneEveryPanelLiesWithinThePanelAreaAboveTheControlRow) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    window->setFrame(CGRect(0, 0, 812, 375));
    for (auto deliverable : {Deliverable::standalone, Deliverable::plugIn}) {
        openFlavour(deliverable);
        settle(1.5); // the program starts a phone at the middle height: one press brings the normal one
        if (deliverable == Deliverable::standalone) tap(screen->hideKeyboardButton.lock());
        settle(0.6);
        // The first-run tips stand over a panel by design; the panels' own tests check them.
        screen->moreController()->didShowTips = true;
        screen->seqController()->didShowTips = true;
        const auto container = screen->topContainerView.lock();
        const CGRect area = container->frameInWindow();
        const auto settingsButton = screen->settingsButton.lock();
        ASSERT_GE(settingsButton->frameInWindow().minY(), area.maxY()) << "the control row below the panel area";
        const auto expectWithin = [&](const std::string& name) {
            settle(0.6);
            window->layoutIfNeeded();
            ASSERT_EQ(container->subviews().size(), 1u) << name;
            const auto& panel = container->subviews().front();
            const auto picture = window->snapshot();
            // A gallery run keeps the picture for a person to look through.
            if (const char* gallery = std::getenv("VELORA_GALLERY_DIR"); gallery && *gallery) {
                const auto folder = std::filesystem::path(gallery) / "ParentController";
                std::filesystem::create_directories(folder);
                std::string file = std::string("phone-") + flavourName(deliverable) + "-" + name + ".png";
                std::ranges::replace(file, ' ', '-');
                picture->writePNG(folder / file);
            }
            auto faults = testkit::placementFaults(*window, *panel, area);
            for (auto& fault : testkit::textFaults(*window, *picture)) faults.push_back(fault);
            // The about page lays itself out in the phone's panel area, its texts readable.
            if (name == "about") {
                for (auto& fault : readabilityFaults(*panel)) faults.push_back(fault);
                const std::string failure = testkit::compareSnapshot(
                    picture, fixtures(), std::string("phone-normal-about-") + flavourName(deliverable));
                EXPECT_TRUE(failure.empty()) << failure;
            }
            EXPECT_TRUE(faults.empty()) << flavourName(deliverable) << " " << name << testkit::faultList(faults);
        };
        for (auto [name, panel] : {std::pair{"main", ChildView::mainView}, std::pair{"layers", ChildView::moreView},
                                   std::pair{"fx", ChildView::fxView}, std::pair{"seq", ChildView::seqView},
                                   std::pair{"presets", ChildView::presetsView}, std::pair{"about", ChildView::aboutView}}) {
            screen->showChildPanel(panel);
            expectWithin(name);
        }
        screen->showChildPanel(ChildView::fxView);
        settle(0.6);
        tap(screen->fxController()->lfo2Dest1Button.lock());
        expectWithin("fx lfo destinations");
        screen->fxController()->closeLFOController();
        screen->showChildPanel(ChildView::moreView);
        settle(0.6);
        tap(screen->moreController()->layer1SoundButton.lock());
        expectWithin("layers sound browser");
        screen->showChildPanel(ChildView::mainView);
        closeFlavour();
    }
}

TEST_F(RootScreenSnapshots, TheRecordButtonShowsItsDotInTheTintOfItsState) {
    UIDeviceIdiomScope pad(UIUserInterfaceIdiom::pad);
    open();
    const auto record = screen->recordButton.lock();
    ASSERT_TRUE(record);
    const CGPoint centre = centreOf(std::static_pointer_cast<UIView>(record));
    const auto dotColour = [&] {
        window->layoutIfNeeded();
        return window->snapshot()->pixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
    };
    const UIColor::RGBA off = dotColour();
    EXPECT_NEAR(off.red, 102 / 255.0, 0.03) << "the dot in the dark tint while the button is off";
    EXPECT_NEAR(off.green, 53 / 255.0, 0.03);
    EXPECT_NEAR(off.blue, 42 / 255.0, 0.03);
    record->setValue(1);
    record->setSelected(true);
    const UIColor::RGBA on = dotColour();
    EXPECT_NEAR(on.red, 172 / 255.0, 0.03) << "the dot in the warm tint while it records";
    EXPECT_NEAR(on.green, 98 / 255.0, 0.03);
}

TEST_F(RootScreenSnapshots, ThePresetArrowsShowBeforeAnyPresetHasLoaded) {
    UIDeviceIdiomScope pad(UIUserInterfaceIdiom::pad);
    open(Deliverable::plugIn, false);
    for (const auto& arrow : {screen->leftButton.lock(), screen->rightButton.lock()}) {
        ASSERT_TRUE(arrow);
        EXPECT_TRUE(arrow->image(UIControlStateNormal)) << "an arrow without its picture is a blank button";
    }
}

TEST_F(RootScreenSnapshots, TheKeyboardSettingsStandBesideTheirButtonAndLeaveTheTopBarFree) {
    UIDeviceIdiomScope pad(UIUserInterfaceIdiom::pad);
    for (auto deliverable : {Deliverable::standalone, Deliverable::plugIn}) {
        SCOPED_TRACE(flavourName(deliverable));
        openFlavour(deliverable);
        const auto keys = screen->configureKeyboardButton.lock();
        tap(keys);
        settle(0.6);
        const auto shown = screen->presentedViewController();
        ASSERT_TRUE(shown);
        const CGRect popOver = shown->view()->frameInWindow();
        const CGRect button = keys->frameInWindow();
        EXPECT_FALSE(popOver.intersects(button)) << "the pop-over covers its own button";
        EXPECT_TRUE(popOver.minY() < button.maxY() && button.minY() < popOver.maxY() &&
                    (std::fabs(popOver.maxX() - button.minX()) <= 9 || std::fabs(button.maxX() - popOver.minX()) <= 9))
            << "the pop-over does not stand beside its button";
        const auto shownView = [](const auto& outlet) -> std::shared_ptr<UIView> { return outlet.lock(); };
        const std::vector<std::shared_ptr<UIView>> bar{shownView(screen->saveButton), shownView(screen->aboutButton),
                                                       shownView(screen->moreButton), shownView(screen->diceButton),
                                                       shownView(screen->headsUpView)};
        for (const auto& view : bar) {
            if (!view || view->isHidden()) continue;
            EXPECT_FALSE(popOver.intersects(view->frameInWindow()))
                << "it covers the top bar's view at x " << view->frameInWindow().minX();
        }
        closeFlavour();
    }
}
