#pragma once

#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/TopNavButton.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/PresetsController.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UITextView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <vector>

// Where the editor's controls are: the plug-in's root screen laid out headlessly at the design
// size, which the editor's window shows at its own size (window coordinates are its pixels).
struct EditorPoints {
    CGPoint volumeKnob;
    CGPoint effectsButton;
    // The display label, whose touch opens the preset browser, and, once it is open, the
    // centres of the presets table's first rows, its description field and the button that
    // ends editing the description.
    CGPoint displayLabel;
    std::vector<CGPoint> presetRows;
    CGPoint descriptionField;
    CGPoint doneEditingButton;

    // The plug-in's root screen in a headless window of the design size, laid out.
    struct Headless {
        std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
        std::shared_ptr<ParentController> screen;
        Headless() {
            registerStoryboards();
            screen = UIStoryboard::named("Parent")->instantiateViewController<ParentController>("ParentController");
            screen->deliverable = Deliverable::plugIn;
            screen->view()->setFrame(window->bounds());
            window->addSubview(screen->view());
            window->layoutIfNeeded();
        }
    };

    static EditorPoints laidOut() {
        const Headless headless;
        const auto& window = headless.window;
        const auto& screen = headless.screen;
        EditorPoints points{centre(*screen->mainController()->mainVolumeKnob.lock()), centre(*screen->fxButton.lock()),
                            centre(*screen->presetLabelButton.lock()), {}, {}, {}};

        // The preset browser, opened as the window's touch opens it.
        UITestInjector(window).tap(points.displayLabel);
        RunLoop::main().runPending();
        window->layoutIfNeeded();
        const auto browser = screen->presetsController();
        const auto table = browser ? browser->presetsTableView.lock() : nullptr;
        if (!table) return points;
        for (int row = 0; row < 3; ++row) {
            const CGRect rect = table->rectForRow({0, row});
            if (rect.isNull()) break;
            const CGRect inWindow = table->convert(rect, nullptr);
            points.presetRows.push_back({inWindow.midX(), inWindow.midY()});
        }
        if (auto field = browser->presetDescriptionField.lock()) points.descriptionField = centre(*field);
        if (auto done = browser->doneEditingButton.lock()) points.doneEditingButton = centre(*done);
        return points;
    }

    static CGPoint centre(const UIView& view) {
        const CGRect frame = view.convert(view.bounds(), nullptr);
        return {frame.midX(), frame.midY()};
    }
};

// The editor's navigation bar as the headless screen draws it once its effects button is
// tapped: the bar around the navigation buttons, the display in its middle (which shows the
// current preset's name, so comparisons leave it out) and the whole screen drawn.
struct EditorBar {
    CGRect bar;
    CGRect display;
    std::shared_ptr<const UIImage> chosen;

    static EditorBar laidOut() {
        const EditorPoints::Headless headless;
        EditorBar layout;
        layout.bar = CGRect::null();
        for (const auto& button : headless.screen->topNavButtons) layout.bar = layout.bar.unionWith(button->frameInWindow());
        layout.bar = layout.bar.integral();
        if (auto display = headless.screen->displayLabel.lock()) layout.display = display->frameInWindow().integral();
        UITestInjector(headless.window).tap(EditorPoints::centre(*headless.screen->fxButton.lock()));
        RunLoop::main().runPending();
        headless.window->displayIfNeeded();
        layout.chosen = headless.window->snapshot();
        return layout;
    }
};
