/*
 * Drives the about panel, the artist page and the information and sequencer pop-ups as the
 * standalone program and as the plug-in, with a test clock and injected taps. Pages that would
 * open are collected in links and mails in a list, so the tests read there what would have left
 * the program. The standalone opens web pages directly, while the plug-in first shows an alert and
 * then passes on an app link. Steps queued on the main loop have to be run before their results
 * are checked.
 */
#include "PopUpTestKit.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Extensions/FindSubviews.hpp"
#include "app/PopUpControllers/AboutMeController.hpp"
#include "app/PopUpControllers/InfoController.hpp"
#include "app/PopUpControllers/MailComposer.hpp"
#include "app/PopUpControllers/MailingListService.hpp"
#include "app/PopUpControllers/SeqFreeRunningPopUp.hpp"
#include "app/PopUpControllers/SeqInfoController.hpp"
#include "app/controls/UrlButton.hpp"
#include "app/controls/VersionLabel.hpp"

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"

namespace {

// Fixture that builds the about panel inside the root screen and, after each test, undoes the
// process-wide settings for mail and the mailing list.
class AboutScreen : public PopUpTest {
protected:
    // The mail and mailing-list settings are static and outlive the test. The recorder set by
    // recordMails captures this fixture, so left in place it would write into a destroyed list.
    // The panel is told to disappear before the base class tears down, which stops its fox timer
    // while the conductor and the clock still exist.
    void TearDown() override {
        MailComposer::setDesktop({}, std::nullopt);
        MailingListService::setShared(nullptr);
        if (about) about->viewWillDisappear(false);
        about.reset();
        PopUpTest::TearDown();
    }
    // The about panel shown in the root screen, as the root screen shows it.
    std::shared_ptr<AboutController> show(bool withConductor = true, CGFloat width = 1024, CGFloat height = 768) {
        about = popupkit::instantiate<AboutController>("About", "AboutController");
        if (withConductor) about->conductor = conductor();
        about->delegate = std::static_pointer_cast<AboutViewDelegate>(root);
        root->addChild(about);
        about->view()->setFrame(CGRect(0, 0, width, height));
        root->view()->addSubview(about->view());
        // The view is added by hand, so its appearance callbacks are called by hand too, in the
        // order UIKit gives them.
        about->viewWillAppear(false);
        about->viewDidAppear(false);
        return about;
    }
    // Chooses "Okay" on the alert over the about screen.
    void confirmHandOff(UIViewController& over) {
        // A failed ASSERT in here leaves only this helper, and the calling test goes on to its own
        // checks.
        auto alert = alertOver(over);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "AUv3 Mode");
        EXPECT_EQ(actionTitles(*alert), std::vector<std::string>{"Okay"});
        alert->choose(0);
        // Runs what the choice queued, so that the caller can look at the opened pages straight
        // afterwards.
        RunLoop::main().runPending();
    }
    // The mails handed to the desktop land in `mails`, and mail can be sent.
    void recordMails() {
        MailComposer::setDesktop(
            [this](const std::vector<std::string>& line) {
                // Returning true reports that the mail program was started.
                mails.push_back(line);
                return true;
            },
            true);
    }
    // Holds the panel shown last. A test that shows several has to take each one down itself,
    // since TearDown sees only this one.
    std::shared_ptr<AboutController> about;
    std::vector<std::vector<std::string>> mails;
};

} // namespace

TEST_P(AboutScreen, TheFoxFollowsTheSwitchAndTheHeldNotes) {
    auto screen = show();
    struct Case { bool hero; bool held; bool stopShown; double walk; double run; };
    // With the switch on, a held note shows the running fox at 0.85 and no held note the walking
    // one. With the switch off, both are at 0 and the stop image shows, whether a note is held or
    // not.
    const Case cases[] = {{true, true, false, 0, 0.85}, {true, false, false, 0.85, 0}, {false, true, true, 0, 0},
                          {false, false, true, 0, 0}};
    for (const auto& c : cases) {
        conductor()->isHeroAnimation = c.hero;
        conductor()->instrument->seq.heldNotes.clear();
        if (c.held) conductor()->instrument->seq.heldNotes.push_back(60);
        // The images follow the conductor only when the fox timer fires, so the clock has to pass
        // one tick before the checks.
        clock->advance(AboutController::kFoxTickSeconds);
        EXPECT_EQ(!screen->stopImage()->isHidden(), c.stopShown) << c.hero << c.held;
        EXPECT_FLOAT_EQ(screen->walkImage()->alpha(), c.walk) << c.hero << c.held;
        EXPECT_FLOAT_EQ(screen->runImage()->alpha(), c.run) << c.hero << c.held;
    }
    conductor()->instrument->seq.heldNotes.clear();
}

TEST_P(AboutScreen, SwitchingTheFoxOffShowsTheStopPanelAndSavesAndOnShowsNothing) {
    auto screen = show();
    inject.tap(centreOf(*screen->walkImage()));
    EXPECT_FALSE(conductor()->isHeroAnimation);
    // The switch is read back from the stored settings as well, so changing it only in memory
    // would fail.
    EXPECT_FALSE(settingsOnDisk()->isHeroAnimation);
    auto stop = std::dynamic_pointer_cast<SeqFreeRunningPopUp>(screen->presentedViewController());
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isStopPanel);
    // The stop panel has to go before the second tap. Otherwise the last check could not tell that
    // switching on presents nothing.
    stop->dismiss(false);
    inject.tap(centreOf(*screen->stopImage()));
    EXPECT_TRUE(conductor()->isHeroAnimation);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_P(AboutScreen, WithoutAConductorTheFoxIgnoresTapsAndKeepsItsAlphas) {
    auto screen = show(false);
    // 0.3 is a value the timer does not set, as it uses 0 and 0.85. If it is still there after
    // three ticks, nothing has touched the image.
    screen->walkImage()->setAlpha(0.3);
    inject.tap(centreOf(*screen->walkImage()));
    clock->advance(AboutController::kFoxTickSeconds * 3);
    EXPECT_FLOAT_EQ(screen->walkImage()->alpha(), 0.3);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_P(AboutScreen, AppearingTwiceKeepsOneTimerAndTheBackgroundStopsIt) {
    auto screen = show();
    screen->viewWillDisappear(false);
    EXPECT_EQ(screen->animationTimer(), nullptr);
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    screen->viewDidAppear(false);
    // Keeps the timer alive here, so that its validity can still be checked once the screen has
    // let go of it.
    const auto timer = screen->animationTimer();
    ASSERT_NE(timer, nullptr);
    UIApplication::shared().setApplicationState(UIApplication::State::background);
    EXPECT_EQ(screen->animationTimer(), nullptr);
    UIApplication::shared().setApplicationState(UIApplication::State::active);
    ASSERT_NE(screen->animationTimer(), nullptr) << "one registration brings one timer back";
    // The timer from before the background must be invalidated and not just forgotten by the
    // screen, or it could go on ticking beside the new one.
    EXPECT_TRUE(timer->isValid() == false);
}

TEST_P(AboutScreen, LinksOpenPagesInTheStandaloneAndHandOneAppLinkOnInThePlugIn) {
    auto screen = show();
    // Each case holds a pointer to a member function, so one loop can call every handler. The page
    // is what the standalone opens, and the link is what the plug-in hands on.
    struct Case { void (AboutController::*tap)(); const char* page; const char* link; };
    const Case cases[] = {
        {&AboutController::appWebsiteTapped, "https://maker.example/", "zidurovodo://item?id=1234567890"},
        {&AboutController::aboutVeloraTapped, "https://maker.example/", "zidurovodo://item?id=1234567890"},
        {&AboutController::pelgrinTapped, "https://artist.example/", "zidurovodo://item?id=1234567890"},
        {&AboutController::videoButtonTapped, "https://maker.example/pixtorn", "zidurovodo://item?id=1234567890"},
        {&AboutController::tutorialButtonTapped, "https://maker.example/pixtorn", "zidurovodo://item?id=1234567890"},
        {&AboutController::moreAppsTapped, "https://maker.example/apps", "zidurovodo://moreapps"},
    };
    for (const auto& c : cases) {
        links->pages.clear();
        ((*screen).*c.tap)();
        if (plugIn()) {
            EXPECT_TRUE(links->pages.empty()) << "nothing leaves before the alert's button";
            confirmHandOff(*screen);
        }
        // The whole list is compared, so a tap that opens its page twice fails as well as one that
        // opens none.
        EXPECT_EQ(links->pages, std::vector<std::string>{plugIn() ? c.link : c.page});
    }
}

// In a phone's low panel area (the normal and the middle keyboard height) the page shows its
// own arrangement: a tap where each link stands opens that link's page, and the fox still
// answers a tap.
TEST_P(AboutScreen, OnAPhonesLowPanelAreaEachLinkAndTheFoxAnswerATapWhereTheyStand) {
    if (plugIn()) GTEST_SKIP() << "the plug-in's hand-offs are checked above; the places are the same";
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    // The window and the root screen take a phone's landscape size before the panel is built, and
    // the panel then gets only the given height of it.
    window->setFrame(CGRect(0, 0, 812, 375));
    root->view()->setFrame(window->bounds());
    const std::pair<const char*, const char*> pages[] = {
        {"Website", "https://maker.example/"},          {"Sound Artist", "https://artist.example/"},
        {"About the Maker", "https://maker.example/"},  {"Videos", "https://maker.example/pixtorn"},
        {"Tutorial", "https://maker.example/pixtorn"}, {"More Apps", "https://maker.example/apps"}};
    for (const CGFloat height : {185.0, 110.0}) {
        auto screen = show(true, 812, height);
        window->layoutIfNeeded();
        const auto& more = *screen->moreAppsButton();
        ASSERT_LE(more.frameInWindow().maxY(), height) << "inside the area";
        // frameInWindow includes any scaling by the views above, while bounds does not. Equal
        // heights therefore mean that the button is shown at its own size.
        ASSERT_DOUBLE_EQ(more.frameInWindow().height(), more.bounds().height()) << "laid out in the area, not scaled";
        for (const auto& [title, page] : pages) {
            // The button is looked up by its title and tapped at its centre, so the test also
            // fails if another view covers the link at that place.
            std::shared_ptr<UrlButton> button;
            for (const auto& candidate : findSubviews<UrlButton>(screen->view()))
                if (candidate->title(UIControlStateNormal) == title) button = candidate;
            ASSERT_TRUE(button) << title;
            links->pages.clear();
            inject.tap(centreOf(*button));
            RunLoop::main().runPending();
            EXPECT_EQ(links->pages, std::vector<std::string>{page}) << height << " " << title;
        }
        // The switch is compared with its value just before the tap, because the pass for the
        // first height leaves it flipped for the second.
        const bool hero = conductor()->isHeroAnimation;
        screen->shownPopup = true;
        inject.tap(centreOf(*screen->stopImage()));
        EXPECT_NE(conductor()->isHeroAnimation, hero) << height;
        // Takes the panel out of the root screen before the next height builds another, so the old
        // one neither ticks on nor lies in the way of taps.
        screen->viewWillDisappear(false);
        screen->view()->removeFromSuperview();
        screen->removeFromParent();
        about.reset();
    }
}

TEST_P(AboutScreen, ControlsWhoseAddressTheBuildDoesNotHoldSaySoAndOpenNothing) {
    if (plugIn()) GTEST_SKIP() << "the plug-in hands every link to the standalone program behind its own alert";
    recordMails();
    BuildSettings none;
    // Only the store identifier is carried over, so the web pages and the contact address stay
    // unset in this build.
    none.storeIdentifier = AboutLinks::current().storeIdentifier;
    AboutLinks::setCurrent(none);
    // Checks the alert for one control, then closes it and makes sure it is gone, so the next
    // control's check cannot find the old alert.
    const auto saysMissing = [&](UIViewController& over, const std::string& control, const char* message) {
        auto alert = alertOver(over);
        ASSERT_NE(alert, nullptr) << control << " did nothing";
        EXPECT_EQ(alert->title(), "Not Available") << control;
        EXPECT_EQ(alert->message(), message) << control;
        alert->choose(0);
        RunLoop::main().runPending();
        EXPECT_EQ(alertOver(over), nullptr);
    };
    auto screen = show();
    struct Case { void (AboutController::*tap)(); const char* control; const char* message; };
    const Case cases[] = {
        {&AboutController::appWebsiteTapped, "Website", kNoLinkAddress},
        {&AboutController::aboutVeloraTapped, "About the Maker", kNoLinkAddress},
        {&AboutController::tutorialButtonTapped, "Tutorial", kNoLinkAddress},
        {&AboutController::pelgrinTapped, "Sound Artist", kNoLinkAddress},
        {&AboutController::videoButtonTapped, "Videos", kNoLinkAddress},
        {&AboutController::moreAppsTapped, "More Apps", kNoLinkAddress},
        {&AboutController::contactTapped, "Contact", kNoContactAddress},
    };
    for (const auto& c : cases) {
        ((*screen).*c.tap)();
        saysMissing(*screen, c.control, c.message);
    }
    // The artist and information screens read the same addresses, so their controls have to give
    // the same answer as the about panel.
    auto artist = popupkit::instantiate<AboutMeController>("About", "AboutMeController");
    root->present(artist, false);
    artist->youtubeTapped();
    saysMissing(*artist, "YouTube", kNoLinkAddress);
    artist->dismiss(false);
    auto info = popupkit::instantiate<InfoController>("PopUps", "InfoController");
    root->present(info, false);
    info->watchVideo();
    saysMissing(*info, "Watch Videos", kNoLinkAddress);
    EXPECT_TRUE(links->pages.empty());
    EXPECT_TRUE(mails.empty());
}

TEST_P(AboutScreen, AHandOffOfAnythingButTheFixedLinksIsRefused) {
    auto screen = show();
    // The first address has the right scheme but an identifier that is not all digits, and the
    // second is a plain web page. Neither equals one of the fixed app links.
    screen->openURLThroughResponderChain("zidurovodo://item?id=12x");
    screen->openURLThroughResponderChain("https://elsewhere.example/");
    RunLoop::main().runPending();
    EXPECT_TRUE(links->pages.empty());
    auto pages = AboutLinks::current();
    // The address is changed while the screen is already shown, so the tap has to look it up then
    // and judge its scheme.
    pages.makersWebSite = "javascript:alert(1)";
    AboutLinks::setCurrent(pages);
    screen->appWebsiteTapped();
    if (plugIn()) alertOver(*screen)->choose(0);
    RunLoop::main().runPending();
    // The plug-in still opens one link, because it hands on the fixed app link and does not use
    // the page address.
    EXPECT_EQ(links->pages.size(), plugIn() ? 1u : 0u) << "a page that is no https address opens nothing";
}

TEST_P(AboutScreen, TheMailingListButtonThanksARememberedAddressOrGoesToTheRootScreen) {
    // The address is put into a store of its own in the test's home folder, under the key the
    // service reads.
    auto defaults = std::make_shared<UserDefaults>(home.root() / "group.json");
    defaults->set(std::string_view("me@mail.example"), "userEmail");
    MailingListService::setShared(std::make_shared<MailingListService>(MailingListSettings{}, nullptr, defaults));
    auto screen = show();
    screen->joinEmailListTapped();
    // The standalone goes to the root screen's e-mail entry even though an address is remembered.
    // Only the plug-in shows the thanks.
    if (!plugIn()) {
        EXPECT_EQ(root->emailEntries, 1);
        EXPECT_EQ(alertOver(*screen), nullptr);
        return;
    }
    auto alert = alertOver(*screen);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Thanks!");
    EXPECT_EQ(alert->message(), "You've already signed up with the email:\nme@mail.example");
    alert->choose(0);
    RunLoop::main().runPending();
    EXPECT_TRUE(links->pages.empty()) << "the plug-in never leaves the host here";
    EXPECT_EQ(root->emailEntries, 0);
}

TEST_P(AboutScreen, ContactHandsTheMailToTheDesktopOrSaysItCannot) {
    recordMails();
    auto screen = show();
    screen->contactTapped();
    // The command is one list of words, with the subject as a single word despite its spaces.
    // Comparing the whole list of mails also shows that one tap makes one mail.
    const std::vector<std::string> expected{"xdg-email", "--subject", plugIn() ? "From Pixtorn AUv3" : "From Pixtorn",
                                            "support@maker.example"};
    EXPECT_EQ(mails, std::vector<std::vector<std::string>>{expected});

    // Now mail cannot be sent, so the same tap has to end in an alert with a single button in the
    // cancel style.
    MailComposer::setDesktop({}, false);
    screen->contactTapped();
    auto alert = alertOver(*screen);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Could Not Send Email");
    EXPECT_EQ(alert->message(), "Your device could not send e-mail.  Please check e-mail configuration and try again.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::cancel);
}

TEST_P(AboutScreen, NarrowViewsHideTheDescriptionAndPhonesFitTheFonts) {
    struct Case { CGFloat width; UIUserInterfaceIdiom idiom; bool hidden; bool fitted; };
    // The width 812 is the edge of both rules. The description is hidden below it on either kind
    // of device, and phones fit their fonts up to and including it. So a phone at 811 does both,
    // at 812 it only fits, and at 813 it does neither.
    const Case cases[] = {{812, UIUserInterfaceIdiom::phone, false, true},
                          {811, UIUserInterfaceIdiom::phone, true, true},
                          {813, UIUserInterfaceIdiom::phone, false, false},
                          {700, UIUserInterfaceIdiom::pad, true, false}};
    for (const auto& c : cases) {
        UIDeviceIdiomScope idiom(c.idiom);
        auto screen = show(true, c.width);
        EXPECT_EQ(screen->labelRealVideoGameSounds()->isHidden(), c.hidden) << c.width;
        EXPECT_EQ(screen->labelRealVideoGameSounds2()->isHidden(), c.hidden) << c.width;
        // The description starts at 19 points, which fits; the other texts start elsewhere.
        EXPECT_EQ(screen->labelRealVideoGameSounds()->font().pointSize(), 19);
        // Being at 19 points is compared with the expected flag, so this one line checks both that
        // phones are fitted and that the others are not.
        EXPECT_EQ(screen->versionLabel()->textLabel()->font().pointSize() == 19, c.fitted) << c.width;
        EXPECT_EQ(screen->moreAppsButton()->titleLabel()->font().pointSize() == 19, c.fitted) << c.width;
        // Each case needs a panel built for its own width and device, so the one before is removed
        // completely.
        screen->viewWillDisappear(false);
        screen->view()->removeFromSuperview();
        screen->removeFromParent();
        about.reset();
    }
}

TEST_P(AboutScreen, TheArtistPageCoversTheScreenAndLeavesWhenItAppearsAgain) {
    auto screen = show();
    screen->showAboutMeController();
    // The panel keeps only a weak pointer to the page. The shared pointer taken here keeps the
    // page alive after it has left the panel, which is why the last check can get the same object
    // back.
    const auto page = screen->aboutMeControllerCache.lock();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parent(), screen);
    EXPECT_EQ(page->view()->frame(), screen->view()->bounds());
    EXPECT_EQ(page->deliverable, GetParam());
    screen->viewWillAppear(false);
    EXPECT_EQ(page->parent(), nullptr);
    EXPECT_EQ(page->view()->superview(), nullptr);
    EXPECT_EQ(screen->aboutMeController(), page) << "the cached page comes back";
}

TEST_P(AboutScreen, TheArtistScreenCyclesItsPortraitsAndHandsOnOneLinkPerTap) {
    auto page = popupkit::instantiate<AboutMeController>("About", "AboutMeController");
    page->deliverable = GetParam();
    ASSERT_EQ(page->images.size(), 4u);
    EXPECT_NE(page->images[0], nullptr);
    page->images[2] = nullptr;  // a portrait missing from the bundle
    root->present(page, false);
    page->viewWillAppear(false);
    std::vector<bool> shown;
    for (int i = 0; i < 5; ++i) {
        // Each step moves the index on by one and wraps after the fourth portrait. From 0, five
        // steps show 1, 2, 3, 0 and 1, so the index ends at 1. The second step meets the missing
        // portrait, which shows an empty image and does not stop the cycle.
        clock->advance(AboutMeController::kSlideSeconds);
        shown.push_back(page->imageView()->image() != nullptr);
    }
    EXPECT_EQ(page->currentImageIndex, 1);
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, true, true}));

    // One tap gives one entry: the standalone opens the video page, and the plug-in hands on its
    // link once the alert is confirmed.
    page->youtubeTapped();
    if (plugIn()) confirmHandOff(*page);
    EXPECT_EQ(links->pages, std::vector<std::string>{plugIn() ? "zidurovodo://aboutme" : "https://video.example/artist"});
    page->viewWillDisappear(false);
}

TEST_P(AboutScreen, TheInformationScreenOpensTheVideosOrExplainsWhy) {
    auto info = popupkit::instantiate<InfoController>("PopUps", "InfoController");
    info->deliverable = GetParam();
    root->present(info, false);
    info->watchVideo();
    if (plugIn()) {
        auto alert = alertOver(*info);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), "Please open this app in standalone mode to watch videos. Thank you :)");
        alert->choose(0);
        EXPECT_TRUE(links->pages.empty());
    } else {
        EXPECT_EQ(links->pages, std::vector<std::string>{"https://maker.example/pixtorn/videos"});
    }
    // The information screen has closed itself by now in both cases, after opening the videos or
    // after its alert was answered.
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_P(AboutScreen, TheSequencerPopUpCelebratesATransportStartAndClosesASecondLater) {
    auto waiting = popupkit::instantiate<SeqInfoController>("PopUps", "SeqInfoController");
    root->present(waiting, false);
    EXPECT_FALSE(waiting->walkImage()->isHidden());
    // The pop-up learns of the start through the notification centre alone, and its change shows
    // once the main loop has run.
    LocalNotificationCenter::shared().center()->post(NotificationName::transportStarted, std::string("another"));
    RunLoop::main().runPending();
    EXPECT_TRUE(waiting->walkImage()->isHidden());
    EXPECT_FALSE(waiting->runImage()->isHidden());
    EXPECT_EQ(waiting->headingTitle()->text(), "GREAT JOB!");
    // The two steps lie on either side of the one-second delay: at 0.9 seconds the pop-up is still
    // up, and at 1.1 it has closed.
    clock->advance(0.9);
    EXPECT_EQ(root->presentedViewController(), waiting);
    clock->advance(0.2);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_P(AboutScreen, TheFreeRunningPopUpRevealsItsTextsAfterItsFox) {
    for (bool stopPanel : {false, true}) {
        auto popUp = popupkit::instantiate<SeqFreeRunningPopUp>("PopUps", "SeqFreeRunningPopUp");
        popUp->isStopPanel = stopPanel;
        root->present(popUp, false);
        popUp->viewDidAppear(false);
        if (stopPanel) {
            const auto& frames = popUp->walkImage()->image()->images();
            ASSERT_EQ(frames.size(), 19u);
            // Frames 10 to 18 are meant to be the same image, so the walk ends on a still picture.
            // The two ends of that stretch are compared.
            EXPECT_EQ(frames[18], frames[10]) << "the last image holds";
            EXPECT_DOUBLE_EQ(popUp->walkImage()->image()->duration(), 1.5);
            EXPECT_DOUBLE_EQ(popUp->runImage()->image()->duration(), 5.0);
        }
        // The change comes after 1.5 seconds on the stop panel and after 1 second otherwise. The
        // checks fall at 1.4 and 1.6, or at 0.9 and 1.1.
        clock->advance(stopPanel ? 1.4 : 0.9);
        EXPECT_FALSE(popUp->walkImage()->isHidden());
        EXPECT_TRUE(popUp->descTextView()->isHidden());
        clock->advance(0.2);
        EXPECT_TRUE(popUp->walkImage()->isHidden());
        EXPECT_FALSE(popUp->runImage()->isHidden());
        EXPECT_FALSE(popUp->freeRunningTextView()->isHidden());
        EXPECT_FALSE(popUp->descTextView()->isHidden());
        // Closes the pop-up so that the root screen is free to present the next one.
        popUp->closePressed();
    }
}

// Runs every test of the fixture twice, once for each deliverable, which the tests read through
// GetParam or plugIn.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, AboutScreen, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
