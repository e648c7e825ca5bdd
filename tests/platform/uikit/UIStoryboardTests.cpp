/*
 * Checks how a storyboard builds controllers from registered scenes and how a named segue prepares
 * and then presents its destination. One builder registers a board whose source controller records
 * its button events and segue preparations, and a fixture puts that controller's view into a
 * headless window so that injected touches and presentations have somewhere to land. The tests
 * compare those records, the captured log and the presented controller with what is expected. The
 * board has one fixed name, so each test registers it afresh rather than relying on one left by
 * another test.
 */
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UIStoryboardSegue.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Matches on a part of a message, so a test names only the telling words and not the whole line.
bool logged(const platform::CapturedLog& log, const std::string& text) {
    const auto messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// Takes a copy of the handed-over text at the moment of appearing. A hand-over that came after the
// appearance would still fill handedOver, but would leave the copy empty.
class Destination : public UIViewController {
public:
    std::string handedOver;
    bool appeared = false;
    std::string handedOverAtAppearance;
    void viewWillAppear(bool) override {
        appeared = true;
        handedOverAtAppearance = handedOver;
    }
};

// Shares no class with Destination but the base, so asking for it by the "Destination" identifier
// must fail the class check.
class OtherController : public UIViewController {};

class Source : public UIViewController {
public:
    // Weak on purpose of the tests: the view hierarchy owns the button, and the outlet expires
    // once the button leaves it.
    std::weak_ptr<UIButton> button;
    std::vector<std::string> events;
    bool outletAtLoad = false;
    std::vector<std::string> prepared;

    // Stays false if outlets are connected only after the view has loaded, which makes the order
    // visible to a test.
    void viewDidLoad() override { outletAtLoad = !button.expired(); }
    void touchDown(UIControl&) { events.push_back("down"); }
    void upInside(UIControl&) { events.push_back("up inside"); }
    void upOutside(UIControl&) { events.push_back("up outside"); }
    void cancelled(UIControl&) { events.push_back("cancel"); }
    void prepare(UIStoryboardSegue& segue, UIResponder* sender) override {
        // The suffix shows that the sender passed to performSegue arrives here unchanged; a null
        // sender leaves the bare identifier.
        prepared.push_back(segue.identifier() + (sender == this ? " from self" : ""));
        // A destination of another class fails the cast and is simply handed nothing.
        if (auto d = std::dynamic_pointer_cast<Destination>(segue.destination())) d->handedOver = segue.identifier();
    }
};

// Covers x 100 to 180 and y 100 to 140 in the window, because the source's view starts at the
// window's origin. The touch points and the popover check are derived from it.
const CGRect kButtonFrame(100, 100, 80, 40);

// A storyboard of a source scene (initial) with one button outlet, three segues and a
// destination scene.
std::shared_ptr<UIStoryboard> makeStoryboard() {
    auto board = UIStoryboard::registerStoryboard("Test");
    board->addScene<Source>(
        "Source",
        [](Source& source) {
            auto button = UIView::create<UIButton>(kButtonFrame);
            // This gives the button its lasting owner. Without it the local pointer would be the
            // last one, and the weak outlet would expire as soon as this function returns.
            source.view()->addSubview(button);
            source.button = button;
            // shared_from_this() yields a pointer to a base class, so it is cast back to Source to
            // fit the member functions registered below.
            auto self = std::static_pointer_cast<Source>(source.shared_from_this());
            button->addTarget(self, &Source::touchDown, UIControlEventTouchDown);
            button->addTarget(self, &Source::upInside, UIControlEventTouchUpInside);
            button->addTarget(self, &Source::upOutside, UIControlEventTouchUpOutside);
            button->addTarget(self, &Source::cancelled, UIControlEventTouchCancel);
        },
        true);
    board->addScene<Destination>("Destination", {});
    // The cast is unchecked, so this anchor may serve only segues that start from a Source scene.
    // It gives null once the button is gone.
    const auto anchor = [](UIViewController& c) -> std::shared_ptr<UIView> {
        return static_cast<Source&>(c).button.lock();
    };
    board->addSegue({"ToPopover", "Source", "", "Destination", UIStoryboardSegueKind::popover, anchor});
    board->addSegue({"ToModal", "Source", "", "Destination", UIStoryboardSegueKind::modal, {}});
    board->addSegue({"ToFullScreen", "Source", "", "Destination", UIStoryboardSegueKind::fullScreen, {}});
    // The segue itself can be found but its destination was never added, so this fails one step
    // later than an unknown segue does.
    board->addSegue({"ToNowhere", "Source", "", "Missing", UIStoryboardSegueKind::modal, {}});
    return board;
}

// Members are initialised in the order they are declared, so board must stay above source, which
// is made from it.
struct Stage {
    std::shared_ptr<UIStoryboard> board = makeStoryboard();
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    std::shared_ptr<Source> source = board->instantiateInitialViewController<Source>();
    Stage() {
        // The first call to view() builds the view, so the outlet, the actions and viewDidLoad are
        // all done when the constructor ends.
        source->view()->setFrame(window->bounds());
        window->addSubview(source->view());
    }
};

} // namespace

TEST(UIStoryboard, MakesScenesByIdentifierAndChecksTheirClass) {
    platform::CapturedLog log;
    auto board = makeStoryboard();
    EXPECT_EQ(UIStoryboard::named("Test"), board);
    EXPECT_TRUE(UIStoryboard::isRegistered("Test"));

    auto first = board->instantiateInitialViewController<Source>();
    auto second = board->instantiateViewController<Source>("Source");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "every instantiation makes a new controller";
    EXPECT_EQ(first->storyboard(), board);
    EXPECT_EQ(first->sceneIdentifier(), "Source");
    // Has to come before anything calls view() on this controller, as that would load it.
    EXPECT_FALSE(first->isViewLoaded()) << "the view is built on first use";

    // The scene exists but makes a Destination, so the caller gets null and not a pointer of the
    // wrong type.
    EXPECT_EQ(board->instantiateViewController<OtherController>("Destination"), nullptr);
    EXPECT_TRUE(logged(log, "scene \"Destination\" makes another class"));
    EXPECT_EQ(board->instantiateViewController("Nothing"), nullptr);
    EXPECT_TRUE(logged(log, "no scene \"Nothing\""));
    EXPECT_EQ(UIStoryboard::named("NoSuchBoard"), nullptr);
    EXPECT_TRUE(logged(log, "no storyboard named \"NoSuchBoard\""));
    EXPECT_EQ(UIStoryboard::registerStoryboard("Empty")->instantiateInitialViewController(), nullptr);
    EXPECT_TRUE(logged(log, "no initial scene"));
}

TEST(UIStoryboard, ConnectsOutletsAndActionsBeforeTheViewLoadsAndHoldsThemWeakly) {
    Stage stage;
    EXPECT_TRUE(stage.source->outletAtLoad);
    UITestInjector inject(stage.window);
    const CGPoint inside{kButtonFrame.origin.x + 10, kButtonFrame.origin.y + 10};

    inject.tap(inside);
    int touch = inject.touchDown(inside);
    // The point (600, 600) is within the 1024 by 768 window but off the button, so the release
    // counts as outside.
    inject.touchUp(touch, CGPoint{600, 600});
    touch = inject.touchDown(inside);
    inject.touchCancel(touch);
    EXPECT_EQ(stage.source->events,
              (std::vector<std::string>{"down", "up inside", "down", "up outside", "down", "cancel"}));

    // The temporary from lock() keeps the button alive through the call. When the statement ends,
    // the last owner is gone and the outlet expires.
    stage.source->button.lock()->removeFromSuperview();
    EXPECT_TRUE(stage.source->button.expired()) << "an outlet does not keep its view";

    // The actions hold the controller weakly.
    std::weak_ptr<Source> gone;
    // This first button is only a placeholder; the block below replaces it with one that outlives
    // its controller.
    auto button = UIView::create<UIButton>(kButtonFrame);
    {
        auto board = makeStoryboard();
        auto other = board->instantiateViewController<Source>("Source");
        other->loadViewIfNeeded();
        button = other->button.lock();
        gone = other;
    }
    EXPECT_TRUE(gone.expired());
    // The button's target no longer exists, so there is nothing to compare: the test passes if the
    // event finds no one to call and returns.
    button->sendActions(UIControlEventTouchDown);
}

TEST(UIStoryboard, PerformingASeguePreparesTheDestinationThenPresentsIt) {
    struct Case {
        const char* identifier;
        UIModalPresentationStyle style;
    };
    const Case cases[] = {
        {"ToPopover", UIModalPresentationStyle::popover},
        {"ToModal", UIModalPresentationStyle::formSheet},
        {"ToFullScreen", UIModalPresentationStyle::fullScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        // A new stage for each segue keeps prepared down to a single entry and leaves no earlier
        // presentation in the way.
        Stage stage;
        stage.source->performSegue(c.identifier, stage.source.get());
        auto destination = std::dynamic_pointer_cast<Destination>(stage.source->presentedViewController());
        ASSERT_TRUE(destination);
        EXPECT_EQ(stage.source->prepared, std::vector<std::string>{std::string(c.identifier) + " from self"});
        EXPECT_EQ(destination->handedOverAtAppearance, c.identifier) << "prepared before it appears";
        EXPECT_EQ(destination->modalPresentationStyle(), c.style);
        // Converting to a null view gives window coordinates, which can be compared with the
        // button's frame and the window's bounds.
        const CGRect shown = destination->view()->convert(destination->view()->bounds(), nullptr);
        if (c.style == UIModalPresentationStyle::popover) {
            EXPECT_EQ(destination->popoverPresentationController().sourceView.lock(), stage.source->button.lock());
            // The source rectangle is in the button's own coordinates, so it starts at zero and
            // only its size, 80 by 40, matches the frame.
            EXPECT_EQ(destination->popoverPresentationController().sourceRect, CGRect(0, 0, 80, 40));
            EXPECT_GE(shown.minY(), kButtonFrame.maxY()) << "shown below its anchor";
        } else {
            EXPECT_EQ(shown, stage.window->bounds());
        }
        stage.source->dismiss(false);
    }
}

TEST(UIStoryboard, AnUnknownSegueIsLoggedAndPresentsNothing) {
    platform::CapturedLog log;
    Stage stage;
    stage.source->performSegue("NoSuchSegue", nullptr);
    EXPECT_TRUE(logged(log, "no segue \"NoSuchSegue\" from scene \"Source\""));
    stage.source->performSegue("ToNowhere", nullptr);
    EXPECT_TRUE(logged(log, "no scene \"Missing\""));
    EXPECT_EQ(stage.source->presentedViewController(), nullptr);
    // Neither failure may reach prepare(), not even the one whose segue is known.
    EXPECT_TRUE(stage.source->prepared.empty());

    // Uses the same class and a segue identifier that the board does know, so only the missing
    // link to a storyboard can make the lookup fail.
    auto plain = UIViewController::create<Source>();
    plain->performSegue("ToModal", nullptr);
    EXPECT_TRUE(logged(log, "no segue \"ToModal\"")) << "a controller made in code has no segues";
}
