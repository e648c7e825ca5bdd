/*
 * Checks the mailing-list client against a scripted HTTP service that gives its replies in order
 * and records the requests. A sign-up looks the member up, then adds it or sets its status, then
 * tags it, and the next request depends on the reply before. Replies are handled away from the
 * main thread, so the tests wait for a logged line before they look at requests, lines or the
 * stored address. The congratulation is the step that needs the main loop to run.
 */
#include "app/PopUpControllers/MailingListService.hpp"

#include "MailingListTestKit.hpp"

#include "app/Extensions/MD5.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>

using nlohmann::json;
using mailinglisttest::kKey;
using mailinglisttest::kList;
using mailinglisttest::LogLines;

namespace {

// Fixture that gathers the client's log lines and lends one store to every client made in a test,
// so a second client can read what the first one stored.
class MailingListSignUp : public ::testing::Test {
protected:
    // A client of the service with a fresh store.
    std::shared_ptr<MailingListService> clientOf(const testkit::ScriptedHTTPService& service,
                                                 std::optional<std::string> key = kKey) {
        return mailinglisttest::clientOf(service, lines, store(), std::move(key));
    }
    std::shared_ptr<UserDefaults> store() {
        // The store is made on first use and then shared. A test that resets the pointer gets
        // another one at the next call.
        if (!defaults) defaults = mailinglisttest::scratchDefaults(folder);
        return defaults;
    }

    LogLines lines;
    mailinglisttest::ScratchFolder folder;
    std::shared_ptr<UserDefaults> defaults;
};

// The path of the list's members. A single member's path adds the MD5 hash of its address.
const std::string kMembers = std::string("/3.0/lists/") + kList + "/members";

} // namespace

TEST(MailingListAddress, TheMemberIsNamedByTheTrimmedLowerCaseAddress) {
    const std::string plain = md5("a.b@example.com");
    // The third address has a no-break space in front and an ideographic space behind, both in
    // UTF-8. Its literal is split because the letter a is a hexadecimal digit and would otherwise
    // be read as part of the escape before it.
    for (const char* typed : {"a.b@example.com", "  A.B@Example.COM\t", "\xC2\xA0" "a.b@example.com\xE3\x80\x80"})
        EXPECT_EQ(MailingListService::memberHash(typed), plain) << typed;
    // A line break is not trimmed, so it stays part of the hashed text and gives another member.
    EXPECT_NE(MailingListService::memberHash("a.b@example.com\n"), plain);
    // Trimming alone keeps the capitals. Only the hash uses the lower-case form.
    EXPECT_EQ(MailingListService::trimmedEmail(" \tA.B@Example.com  "), "A.B@Example.com");
}

TEST_F(MailingListSignUp, ANewMemberIsAddedTaggedRememberedAsTypedButTrimmed) {
    // The replies in order: the lookup finds nobody, the add succeeds, and the tag succeeds with
    // no content.
    testkit::ScriptedHTTPService service(json::array({
        {{"status", 404}, {"body", R"({"status":404,"title":"Resource Not Found"})"}},
        {{"status", 200}, {"body", R"({"id":"x"})"}},
        {{"status", 204}},
    }));
    ASSERT_TRUE(service.ready());
    clientOf(service)->signUp("  A.B@Example.com\t", nullptr);
    // This line is logged after the last reply, so all three requests have been recorded by then.
    ASSERT_TRUE(lines.waitFor("Tag added to MailChimp member."));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The path uses the hash of the lower-case address, while the body below carries the address
    // with its capitals as typed.
    const std::string member = kMembers + "/" + md5("a.b@example.com");
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["path"], member);
    EXPECT_EQ(requests[1]["method"], "POST");
    EXPECT_EQ(requests[1]["path"], kMembers);
    EXPECT_EQ(json::parse(requests[1]["body"].get<std::string>()),
              json({{"email_address", "A.B@Example.com"}, {"status", "subscribed"}}));
    EXPECT_EQ(requests[2]["method"], "POST");
    EXPECT_EQ(requests[2]["path"], member + "/tags");
    EXPECT_EQ(json::parse(requests[2]["body"].get<std::string>()),
              json({{"tags", json::array({{{"name", "Pixtorn"}, {"status", "active"}}})}}));
    for (const auto& request : requests) {
        EXPECT_EQ(testkit::headerOf(request, "Authorization"), std::string("apikey ") + kKey);
        EXPECT_EQ(testkit::headerOf(request, "Content-Type"), "application/json");
    }
    EXPECT_EQ(lines.all(), (std::vector<std::string>{"User added to MailChimp list.", "Tag added to MailChimp member."}));
    // Another client reads the address back, so it must come from the store and not from the
    // client that signed up.
    EXPECT_EQ(clientOf(service)->storedMailingListEmail(), "A.B@Example.com");
    // The store is written through: a fresh reader of the file sees the address.
    EXPECT_EQ(UserDefaults(defaults->file()).stringForKey(MailingListService::kEmailKey), "A.B@Example.com");
}

TEST_F(MailingListSignUp, AnExistingMemberIsSetToSubscribedWhateverItsStatus) {
    struct Case {
        const char* status;
        bool alreadyLine;
    };
    // The update is sent even to a member already subscribed. The status only decides whether the
    // line about an existing user is logged first, which happens for subscribed and pending but
    // not for unsubscribed.
    for (const Case c : {Case{"subscribed", true}, Case{"pending", true}, Case{"unsubscribed", false}}) {
        SCOPED_TRACE(c.status);
        lines.clear();
        testkit::ScriptedHTTPService service(json::array({
            {{"status", 200}, {"body", json({{"status", c.status}, {"email_address", "m@example.com"}}).dump()}},
            {{"status", 200}, {"body", "{}"}},
            {{"status", 204}},
        }));
        ASSERT_TRUE(service.ready());
        clientOf(service)->signUp("m@example.com", nullptr);
        ASSERT_TRUE(lines.waitFor("Tag added to MailChimp member."));
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[1]["method"], "PATCH");
        EXPECT_EQ(requests[1]["path"], kMembers + "/" + md5("m@example.com"));
        EXPECT_EQ(json::parse(requests[1]["body"].get<std::string>()), json({{"status", "subscribed"}}));
        std::vector<std::string> expected{"Mailchimp member status updated successfully.", "Tag added to MailChimp member."};
        if (c.alreadyLine) expected.insert(expected.begin(), "User already exists in MailChimp list.");
        EXPECT_EQ(lines.all(), expected);
        EXPECT_EQ(clientOf(service)->storedMailingListEmail(), "m@example.com");
    }
}

TEST_F(MailingListSignUp, LookupRepliesThatNameNoMemberLeadToAnAdd) {
    // Builds valid JSON with a proper status beside 40 nested arrays, so the depth is the only
    // reason to refuse it.
    std::string deep = R"({"status":"subscribed","x":)";
    for (int i = 0; i < 40; ++i) deep += "[";
    for (int i = 0; i < 40; ++i) deep += "]";
    deep += "}";
    struct Case {
        const char* name;
        json answer;
    };
    // Each reply must count as no member found. The long one is 1,048,577 bytes, one more than 1
    // MiB, and the dropped connection gives no reply at all.
    const Case cases[] = {
        {"numeric status", {{"status", 404}, {"body", R"({"status":404})"}}},
        {"not JSON", {{"status", 200}, {"body", "<html>"}}},
        {"not an object", {{"status", 200}, {"body", R"(["status"])"}}},
        {"no status", {{"status", 200}, {"body", R"({"id":"1"})"}}},
        {"nested too deep", {{"status", 200}, {"body", deep}}},
        {"longer than the session reads", {{"status", 200}, {"bodySize", (1 << 20) + 1}}},
        {"dropped connection", {{"drop", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // The add is answered with 500, so the sign-up ends after two requests with nothing tagged
        // and nothing stored.
        testkit::ScriptedHTTPService service(json::array({c.answer, {{"status", 500}, {"body", "{}"}}}));
        ASSERT_TRUE(service.ready());
        clientOf(service)->signUp("n@example.com", nullptr);
        ASSERT_TRUE(lines.waitFor("Failed to add user to MailChimp list."));
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1]["method"], "POST");
        EXPECT_EQ(requests[1]["path"], kMembers);
        EXPECT_FALSE(clientOf(service)->storedMailingListEmail());
    }
}

TEST_F(MailingListSignUp, OnlyTheExactSuccessCodesCountAndFailuresAreOnlyLogged) {
    struct Case {
        const char* name;
        json answers;
        std::vector<std::string> lines;
        bool stored;
    };
    const json existing = {{"status", 200}, {"body", R"({"status":"subscribed"})"}};
    const json missing = {{"status", 404}, {"body", "{}"}};
    // Adding and updating succeed with 200 alone and tagging with 204 alone, so even 201 for an
    // add is a failure. The address is stored once the add has succeeded, which is why the two
    // cases with a failed tag still expect it.
    const Case cases[] = {
        {"add answered 201", json::array({missing, {{"status", 201}}}), {"Failed to add user to MailChimp list."}, false},
        {"add dropped", json::array({missing, {{"drop", true}}}),
         {"Error making MailChimp API request: The network connection was lost."}, false},
        {"status answered 204", json::array({existing, {{"status", 204}}}),
         {"User already exists in MailChimp list.", "Failed to update Mailchimp member status."}, false},
        {"tag answered 200", json::array({missing, {{"status", 200}}, {{"status", 200}, {"body", "{\"a\":1}"}}}),
         {"User added to MailChimp list.", "Failed to add tag to MailChimp member. HTTP status code: 200",
          "Response data: {\"a\":1}"},
         true},
        {"tag answered 400 without text", json::array({missing, {{"status", 200}}, {{"status", 400}}}),
         {"User added to MailChimp list.", "Failed to add tag to MailChimp member. HTTP status code: 400",
          "Response data: "},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // Drops the store of the case before, so that store() makes another one for this case.
        defaults.reset();
        testkit::ScriptedHTTPService service(c.answers);
        ASSERT_TRUE(service.ready());
        clientOf(service)->signUp("f@example.com", nullptr);
        // The last expected line shows that the sign-up has reached its end, and the request count
        // shows that every scripted reply was asked for.
        ASSERT_TRUE(lines.waitFor(c.lines.back()));
        ASSERT_TRUE(service.waitForRequests(c.answers.size()));
        // The last request's completion has logged; one round through the queue settles it.
        URLSession::shared()->delegateQueue()->sync([] {});
        EXPECT_EQ(lines.all(), c.lines);
        EXPECT_EQ(clientOf(service)->storedMailingListEmail().has_value(), c.stored);
    }
}

TEST_F(MailingListSignUp, LoggedReplyTextIsEscapedAndCut) {
    // The reply holds a line break and an escape character, which could break up or colour a log,
    // and is long enough to be cut.
    const std::string reply = "line one\nline two\x1b[31m" + std::string(3000, 'r');
    testkit::ScriptedHTTPService service(json::array({
        {{"status", 404}, {"body", "{}"}}, {{"status", 200}}, {{"status", 422}, {"body", reply}}}));
    ASSERT_TRUE(service.ready());
    clientOf(service)->signUp("e@example.com", nullptr);
    ASSERT_TRUE(lines.waitFor("Response data: "));
    const auto logged = lines.containing("Response data: ");
    ASSERT_TRUE(logged);
    EXPECT_TRUE(logged->starts_with("Response data: line one\\x0Aline two\\x1B[31mrrr"));
    EXPECT_TRUE(logged->ends_with("..."));
    EXPECT_EQ(logged->find('\n'), std::string::npos);
    // An escaped byte takes four characters, as \x0A does. The limit leaves room for 1024 such
    // bytes, which is 4096 characters, and for the three dots.
    EXPECT_LE(logged->size(), std::string("Response data: ").size() + 4 * 1024 + 3);
}

TEST_F(MailingListSignUp, WithoutAServiceKeyNothingIsSentAndTheKeyIsNeverLogged) {
    testkit::ScriptedHTTPService service(json::array({{{"status", 200}, {"body", R"({"status":"subscribed"})"}}}));
    ASSERT_TRUE(service.ready());
    // A missing key and an empty one have to behave alike.
    for (const auto& key : {std::optional<std::string>(), std::optional<std::string>("")}) {
        lines.clear();
        // The completion may run on another thread, so the flag is atomic. It is set after
        // existed, and waiting for it makes existed ready to read and keeps both variables alive
        // until the callback is done.
        std::atomic<bool> completed{false};
        // Starts as true, so the check below passes only if the callback really reported that
        // there is no member.
        bool existed = true;
        clientOf(service, key)->fetchMailingListMember("k@example.com", [&](bool exists, auto) {
            existed = exists;
            completed = true;
        });
        ASSERT_TRUE(testkit::waitUntil([&] { return completed.load(); }));
        EXPECT_FALSE(existed);
        EXPECT_EQ(lines.all(), std::vector<std::string>{"Mailing list: no service key is configured; nothing is sent."});
        clientOf(service, key)->addOrUpdateMailingListMember(false, std::nullopt, "k@example.com", nullptr);
        // The second line is counted without waiting, so the refusal has to be logged before the
        // call returns.
        EXPECT_EQ(lines.all().size(), 2u);
    }
    EXPECT_TRUE(service.requests().empty());

    // With a key, a whole failing sign-up never writes the key into a line.
    lines.clear();
    // The second reply sends the key back as its text, so logging the reply of a failed add would
    // show it.
    testkit::ScriptedHTTPService failing(json::array({{{"drop", true}}, {{"status", 401}, {"body", kKey}}}));
    ASSERT_TRUE(failing.ready());
    clientOf(failing)->signUp("k@example.com", nullptr);
    ASSERT_TRUE(lines.waitFor("Failed to add user to MailChimp list."));
    for (const auto& line : lines.all()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

TEST_F(MailingListSignUp, WhileARequestHangsTheMainLoopKeepsTurning) {
    testkit::ScriptedHTTPService hanging(json::array({{{"hang", 120}}}));
    ASSERT_TRUE(hanging.ready());
    clientOf(hanging)->signUp("h@example.com", nullptr);
    // Waits until the service holds the request, so the main loop is tested while a reply is
    // really outstanding.
    ASSERT_TRUE(hanging.waitForRequests(1));
    bool ran = false;
    DispatchQueue::main()->asyncAfter(0.01, [&] { ran = true; });
    // The time limit turns a blocked main loop into a failed check, provided the loop still
    // returns.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran; }, testkit::kHungTestSeconds));
    // No line has been logged, so the sign-up is still waiting for its first reply and did not
    // simply fail early.
    EXPECT_TRUE(lines.all().empty());
}

namespace {

// A screen in a window, to present the congratulation on.
struct Presenter {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    std::shared_ptr<UIViewController> screen = UIViewController::create();
    Presenter() {
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
    }
};

// The replies for an address not yet on the list: not found, added, tagged.
const json kNewMember = json::array({{{"status", 404}, {"body", "{}"}}, {{"status", 200}}, {{"status", 204}}});

} // namespace

TEST_F(MailingListSignUp, OnlyANewlyAddedMemberIsCongratulatedOnTheMainQueue) {
    {
        Presenter presenter;
        testkit::ScriptedHTTPService service(kNewMember);
        ASSERT_TRUE(service.ready());
        clientOf(service)->signUp("c@example.com", presenter.screen);
        // The alert is presented from the main queue, so the loop has to run here. Waiting for a
        // log line alone would never show it.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return presenter.screen->presentedViewController() != nullptr; },
                                             testkit::kHungTestSeconds));
        const auto alert = std::dynamic_pointer_cast<UIAlertController>(presenter.screen->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Congratulations! \xF0\x9F\x8E\x89");
        EXPECT_EQ(alert->message(), "Stay tuned for exclusive emails from Velora: New apps, Free sounds, and more. "
                                    "You're part of the team now!");
        EXPECT_EQ(alert->preferredStyle(), UIAlertControllerStyle::alert);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "Ok");
        EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::defaultStyle);
    }
    {
        // Re-subscribing shows nothing.
        Presenter presenter;
        testkit::ScriptedHTTPService service(json::array(
            {{{"status", 200}, {"body", R"({"status":"unsubscribed"})"}}, {{"status", 200}}, {{"status", 204}}}));
        ASSERT_TRUE(service.ready());
        clientOf(service)->signUp("c@example.com", presenter.screen);
        ASSERT_TRUE(lines.waitFor("Tag added to MailChimp member."));
        // Gives a queued alert its chance to appear. Without this the check below would pass
        // whatever the service had queued.
        RunLoop::main().runPending();
        EXPECT_EQ(presenter.screen->presentedViewController(), nullptr);
    }
}

TEST_F(MailingListSignUp, APresenterGoneBeforeTheAlertStillGetsTheMemberTaggedAndStored) {
    testkit::ScriptedHTTPService service(kNewMember);
    ASSERT_TRUE(service.ready());
    auto presenter = std::make_unique<Presenter>();
    // A weak pointer watches the screen without keeping it alive, so the test can tell whether the
    // client still does.
    std::weak_ptr<UIViewController> screen = presenter->screen;
    clientOf(service)->signUp("g@example.com", presenter->screen);
    ASSERT_TRUE(lines.waitFor("Tag added to MailChimp member."));
    // One round through the session's queue lets the last completion finish and release what it
    // holds. The main loop has not run yet, so the alert step is still queued when the presenter
    // goes.
    URLSession::shared()->delegateQueue()->sync([] {});
    presenter.reset();
    EXPECT_TRUE(screen.expired()) << "only the alert step, weakly, still names the presenter";
    // The alert step now runs with its screen gone and has to pass over it quietly.
    RunLoop::main().runPending();
    EXPECT_EQ(clientOf(service)->storedMailingListEmail(), "g@example.com");
}
