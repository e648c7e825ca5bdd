// The root screen's mailing-list address change and review prompt, driven through its alerts
// with the injector, against a scripted mailing-list service.

#include "app/Shell/ParentController.hpp"

#include "app/Extensions/MD5.hpp"
#include "app/PopUpControllers/MailingListTestKit.hpp"

#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <fstream>

using nlohmann::json;

namespace {

constexpr const char* kMakersPage = "https://makers.example/apps";

// The program's build settings name the maker's page before any test reads them.
class MakersPage : public ::testing::Environment {
public:
    // The stream is a temporary, so the file is flushed and closed before current() is compared
    // with it. The last assertion stops the run early if the settings do not show the page just
    // written.
    void SetUp() override {
        const auto file = BuildSettings::defaultConfigFile();
        ASSERT_TRUE(file);
        std::filesystem::create_directories(file->parent_path());
        std::ofstream(*file) << json({{"makersPage", kMakersPage}}).dump();
        ASSERT_EQ(BuildSettings::current().makersPage, kMakersPage);
    }
};
// The initialiser runs before main, which registers the environment ahead of the first test.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MakersPage);

// Stands in for the desktop's opener, so a tapped button leaves an entry in pages instead of
// starting a browser.
class RecordingOpener : public URLOpener {
public:
    void open(const std::string& page) override { pages.push_back(page); }
    std::vector<std::string> pages;
};

// The root screen in a window, its view set directly (no life cycle), with a client of the
// scripted service as the process's mailing-list client.
class RootScreenMailingList : public ::testing::Test {
protected:
    // The view must be sized and placed in the window before alerts appear, since the helpers tap
    // at positions in window coordinates.
    void SetUp() override {
        screen = UIViewController::create<ParentController>();
        screen->urlOpener = opener;
        screen->setView(UIView::create(window->bounds()));
        window->addSubview(screen->view());
    }
    // The shared client is cleared first, then waiting run loop work is drained. Both happen while
    // the screen and window still exist, because the fixture's members are destroyed only after
    // this method.
    void TearDown() override {
        MailingListService::setShared(nullptr);
        RunLoop::main().runPending();
    }
    // Builds a client that talks to the scripted service and writes to this fixture's log and
    // defaults, then makes it the shared one. Passing nullopt gives a client without a key.
    void useService(const testkit::ScriptedHTTPService& service, std::optional<std::string> key = mailinglisttest::kKey) {
        client = mailinglisttest::clientOf(service, lines, defaults, std::move(key));
        MailingListService::setShared(client);
    }
    // For tests that open prompts but submit no address, so they need no scripted service to
    // answer.
    void useNoService() {
        client = std::make_shared<MailingListService>(MailingListSettings{"https://mailing.example", "1", std::nullopt},
                                                      URLSession::shared(), defaults, lines.sink());
        MailingListService::setShared(client);
    }
    // Runs pending work first, so that a presentation or dismissal just requested has taken
    // effect. The result is null when nothing is presented or when the presented controller is not
    // an alert.
    std::shared_ptr<UIAlertController> alert() {
        RunLoop::main().runPending();
        return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    }
    // For alerts that follow an answer from the service. After the time limit it returns null
    // instead of failing, so callers have to check the result.
    std::shared_ptr<UIAlertController> waitForAlert() {
        std::shared_ptr<UIAlertController> shown;
        RunLoop::main().runUntil([&] { return (shown = alert()) != nullptr; }, testkit::kHungTestSeconds);
        return shown;
    }
    // Taps the button of the action with that title.
    void choose(const std::shared_ptr<UIAlertController>& shown, const std::string& title) {
        // Buttons have usable frames only after layout, so this comes before any frame is read.
        // Actions and their buttons share an index, and the first matching title is tapped. The
        // pending work run afterwards lets the effect of the tap show before the caller looks.
        window->displayIfNeeded();
        for (std::size_t i = 0; i < shown->actions().size(); ++i) {
            if (shown->actions()[i]->title() != title) continue;
            const CGRect frame = shown->actionButtons()[i]->frameInWindow();
            inject.tap({frame.midX(), frame.midY()});
            RunLoop::main().runPending();
            return;
        }
        ADD_FAILURE() << "no action " << title;
    }
    // The tap puts the focus in the first text field, which then receives the typed text. A failed
    // assertion here leaves only this helper, and the calling test goes on.
    void typeInto(const std::shared_ptr<UIAlertController>& shown, const std::string& text) {
        window->displayIfNeeded();
        ASSERT_FALSE(shown->textFields().empty());
        const CGRect frame = shown->textFields().front()->frameInWindow();
        inject.tap({frame.midX(), frame.midY()});
        inject.type(text);
    }
    // Keeps the order of the actions and marks the cancel style, so one comparison covers titles,
    // order and style: a cancel action "No" is listed as "No (cancel)".
    static std::vector<std::string> titlesOf(const UIAlertController& shown) {
        std::vector<std::string> titles;
        for (const auto& action : shown.actions())
            titles.push_back(action->title() + (action->style() == UIAlertActionStyle::cancel ? " (cancel)" : ""));
        return titles;
    }

    // Members are initialised in the order of declaration, so the window must stay above the
    // injector built from it, and the folder above the defaults stored in it.
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    UITestInjector inject{window};
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<ParentController> screen;
    // Declared before the client, which writes to it, and so destroyed after the client.
    mailinglisttest::LogLines lines;
    mailinglisttest::ScratchFolder folder;
    std::shared_ptr<UserDefaults> defaults = mailinglisttest::scratchDefaults(folder);
    std::shared_ptr<MailingListService> client;
};

} // namespace

TEST_F(RootScreenMailingList, AStoredAddressIsConfirmedAndNoChangesNothing) {
    useNoService();
    client->storeMailingListEmail("me@example.com");
    screen->changeMailingListEmail();
    auto shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Thanks!");
    EXPECT_EQ(shown->message(), "Your current email is me@example.com \nDo you want to change it?");
    EXPECT_EQ(titlesOf(*shown), (std::vector<std::string>{"Yes", "No (cancel)"}));
    choose(shown, "No");
    EXPECT_EQ(alert(), nullptr);
    // An empty log shows that declining did not reach the mailing-list code that reports there.
    EXPECT_TRUE(lines.all().empty());

    // Starts over, because "No" closed the first alert. "Yes" replaces the confirmation with a
    // second alert that holds the text field.
    screen->changeMailingListEmail();
    choose(alert(), "Yes");
    shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Change Email");
    EXPECT_EQ(shown->message(), "Enter your new email address");
    EXPECT_EQ(titlesOf(*shown), (std::vector<std::string>{"Submit", "Cancel (cancel)"}));
    ASSERT_EQ(shown->textFields().size(), 1u);
    EXPECT_EQ(shown->textFields()[0]->placeholder(), "New email address");
    EXPECT_EQ(shown->textFields()[0]->keyboardType(), UIKeyboardType::emailAddress);
}

TEST_F(RootScreenMailingList, WithoutAStoredAddressThePromptDependsOnTheSignIn) {
    useNoService();
    struct Case {
        bool signedIn;
        const char* message;
        const char* printed;
    };
    // The signed-out case has to come first: the flag set for the second case is removed only
    // after the loop.
    for (const Case c : {Case{false, "Enter your best email address", "User needs to sign in\n"},
                         Case{true, "Enter your new email address", ""}}) {
        SCOPED_TRACE(c.signedIn);
        if (c.signedIn) UserDefaults::standard().set(true, "hasCompletedAuthentication");
        // Capturing covers just this call, as the console line is written while the prompt is
        // being prepared. It has to be collected before the next round starts a new capture.
        testing::internal::CaptureStdout();
        screen->changeMailingListEmail();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        const auto shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), "Your Email");
        EXPECT_EQ(shown->message(), c.message);
        // Closes the prompt so that the next round starts with no alert on the screen.
        choose(shown, "Cancel");
        EXPECT_EQ(alert(), nullptr);
    }
    // The flag lives in the standard defaults, not in the fixture's scratch ones, so it would
    // otherwise stay set for later tests.
    UserDefaults::standard().removeObjectForKey("hasCompletedAuthentication");
}

TEST_F(RootScreenMailingList, AnEmptyEntryShowsTheErrorAndSendsNothing) {
    // A reply is ready although none should be needed: a request sent by mistake would be answered
    // and show up in requests().
    testkit::ScriptedHTTPService service(json::array({{{"status", 200}}}));
    ASSERT_TRUE(service.ready());
    useService(service);
    screen->changeMailingListEmail();
    choose(alert(), "Submit");
    const auto shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Error");
    EXPECT_EQ(shown->message(), "Please enter a valid email address");
    EXPECT_EQ(titlesOf(*shown), std::vector<std::string>{"OK"});
    // Gives a wrongly started request time to reach the service; checking at once could miss it.
    RunLoop::main().runFor(0.05);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(RootScreenMailingList, AChangeUnsubscribesTheOldMemberThenSignsTheNewAddressUpEvenWhenThatFailed) {
    testkit::ScriptedHTTPService service(json::array({
        {{"status", 204}},                                   // the unsubscribe: only 200 counts
        {{"status", 404}, {"body", R"({"status":404})"}},    // the new address is no member
        {{"status", 200}, {"body", "{}"}},                   // added
        {{"status", 204}},                                   // tagged
    }));
    ASSERT_TRUE(service.ready());
    useService(service);
    client->storeMailingListEmail(" Old@Example.COM ");
    screen->changeMailingListEmail();
    choose(alert(), "Yes");
    const auto prompt = alert();
    ASSERT_NE(prompt, nullptr);
    typeInto(prompt, "  New@Example.com");
    choose(prompt, "Submit");
    // This is the last line logged by the chain, so all four requests have been made when it
    // appears.
    ASSERT_TRUE(lines.waitFor("Tag added to MailChimp member."));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::string members = std::string("/3.0/lists/") + mailinglisttest::kList + "/members/";
    EXPECT_EQ(requests[0]["method"], "PATCH");
    EXPECT_EQ(requests[0]["path"], members + md5("old@example.com"));
    // Both sides are compared as parsed JSON, so spacing and key order in the body do not matter.
    EXPECT_EQ(json::parse(requests[0]["body"].get<std::string>()), json({{"status", "unsubscribed"}}));
    EXPECT_EQ(testkit::headerOf(requests[0], "Authorization"), std::string("apikey ") + mailinglisttest::kKey);
    EXPECT_EQ(testkit::headerOf(requests[0], "Content-Type"), "application/json");
    EXPECT_EQ(requests[1]["method"], "GET");
    EXPECT_EQ(requests[1]["path"], members + md5("new@example.com"));
    EXPECT_EQ(json::parse(requests[2]["body"].get<std::string>())["email_address"], "New@Example.com");
    // The unsubscribe's 204 is logged as a failure, yet the sign-up lines follow, so the new
    // address does not depend on the old one being removed.
    EXPECT_EQ(lines.all(), (std::vector<std::string>{"HTTP status code: 204",
                                                    "Failed to unsubscribed old email from the Mailchimp list",
                                                    "User added to MailChimp list.", "Tag added to MailChimp member."}));
    EXPECT_EQ(client->storedMailingListEmail(), "New@Example.com");
    // The alert may come after the last log line, so it is waited for rather than read at once.
    const auto congratulation = waitForAlert();
    ASSERT_NE(congratulation, nullptr);
    EXPECT_EQ(congratulation->title(), "Congratulations! \xF0\x9F\x8E\x89");
}

TEST_F(RootScreenMailingList, ASuccessfulUnsubscribeIsLoggedAndWithoutAKeyNothingIsSent) {
    {
        // The scripted replies let the unsubscribe succeed and then break the connection. The
        // dropped connection is logged with its reason, and the run ends with the line saying the
        // user was not added.
        testkit::ScriptedHTTPService service(json::array({{{"status", 200}}, {{"drop", true}}, {{"status", 500}}}));
        ASSERT_TRUE(service.ready());
        useService(service);
        screen->unsubscribeMailingListEmail("unknown", "x@example.com");
        ASSERT_TRUE(lines.waitFor("Failed to add user to MailChimp list."));
        EXPECT_EQ(lines.all(), (std::vector<std::string>{
                                   "Old email unsubscribed successfully",
                                   "Error making MailChimp API request: The network connection was lost.",
                                   "Failed to add user to MailChimp list."}));
        // The old address is hashed as given, even when it is no mail address: "unknown" still
        // forms a member path.
        EXPECT_EQ(service.requests()[0]["path"], std::string("/3.0/lists/") + mailinglisttest::kList + "/members/" +
                                                     md5("unknown"));
    }
    // Both halves share one log, and the comparison below is exact, so the lines of the first half
    // have to go.
    lines.clear();
    testkit::ScriptedHTTPService service(json::array({{{"status", 200}}}));
    ASSERT_TRUE(service.ready());
    useService(service, std::nullopt);
    screen->unsubscribeMailingListEmail("old@example.com", "x@example.com");
    RunLoop::main().runFor(0.05);
    // Without a key the call stops after a single log line, for the unsubscribe and the sign-up
    // together.
    EXPECT_EQ(lines.all(), std::vector<std::string>{"Mailing list: no service key is configured; nothing is sent."});
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(RootScreenMailingList, TheReviewPromptKeepsItsTextsAndCoolOpensTheMakersPage) {
    // Started before either round, so that messages from both are captured.
    platform::CapturedLog log;
    // One page in the opener after both rounds shows that "No" opens nothing. Each round also has
    // to leave the screen without an alert for the next one.
    for (const char* button : {"No", "Cool \xF0\x9F\x9A\x80"}) {
        SCOPED_TRACE(button);
        screen->reviewPopUp();
        const auto shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), "THANK YOU!");
        EXPECT_EQ(shown->message(), "Did you know? Giving the app a good review helps other musicians find the app! "
                                    "\n\n It's your choice, but it will really help. Thank you!");
        EXPECT_EQ(titlesOf(*shown), (std::vector<std::string>{"No", "Cool \xF0\x9F\x9A\x80"}));
        choose(shown, button);
        EXPECT_EQ(alert(), nullptr);
    }
    EXPECT_EQ(opener->pages, std::vector<std::string>{kMakersPage});
    // The log line may arrive late, so it is awaited instead of being looked up once.
    ASSERT_TRUE(testkit::waitForLogLine(log, "User canceled"));
}
