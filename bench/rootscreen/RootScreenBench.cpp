// The root screen's costs against plain code doing the same work:
// - a parameter notification through the observer (instrument filter, user info, parameter
//   look-up, value text, the display's main-queue update and the idle work item) against a
//   plain loop doing the same look-up and text into a label;
// - the window's frame after a display change, and after the echo of a MIDI key, both redrawing
//   only the changed rectangles, against the same cairo calls made directly on those rectangles:
//   the display's background and text, and the keyboard's own drawing.
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"

#include "app/controls/SynthKeyboard.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CairoCanvas.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

struct Stage {
    std::shared_ptr<Conductor> owner;
    std::shared_ptr<ParentController> screen;
    Stage() {
        if (!std::getenv("VELORA_RESOURCE_DIR")) setenv("VELORA_RESOURCE_DIR", "assets", 1);
        registerStoryboards();
        owner = Conductor::create(Deliverable::plugIn);
        screen = UIStoryboard::named("Parent")->instantiateInitialViewController<ParentController>();
        screen->deliverable = Deliverable::plugIn;
        screen->setConductor(owner);
        screen->loadViewIfNeeded();
        owner->isFullyLoaded = true;
        owner->isPresetLoaded = true;
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

void BM_ParameterNotificationThroughTheRootScreen(benchmark::State& state) {
    auto& s = stage();
    const auto& center = LocalNotificationCenter::shared().center();
    const std::string name(identifier(BaseParameter::cutoff));
    float value = 0;
    for (auto _ : state) {
        value = value > 0.99f ? 0 : value + 0.01f;
        center->post(name, s.owner->instrument->uid,
                     {{NotificationUserInfoKey::normalized, value}, {NotificationUserInfoKey::param, BaseParameter::cutoff}});
        RunLoop::main().runPending();
    }
}
BENCHMARK(BM_ParameterNotificationThroughTheRootScreen);

void BM_PlainLookUpAndText(benchmark::State& state) {
    auto& s = stage();
    auto label = UIView::create<UILabel>(CGRect(0, 0, 228, 40));
    float value = 0;
    for (auto _ : state) {
        value = value > 0.99f ? 0 : value + 0.01f;
        bool known = false;
        for (const auto& parameter : s.owner->allParameters())
            known = known || (parameter && parameter->baseParameter == BaseParameter::cutoff);
        if (known)
            label->setText(std::string(displayName(BaseParameter::cutoff)) + ": " + displayValue(BaseParameter::cutoff, value));
        benchmark::DoNotOptimize(label.get());
    }
}
BENCHMARK(BM_PlainLookUpAndText);

// The program's root screen shown in a headless window of the design size, over an offline
// engine and the virtual clock, its introduction closed.
struct ShownScreen {
    std::optional<VirtualClock> clock;
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    std::shared_ptr<ParentController> screen;
    std::vector<CGRect> displayRects;
    std::vector<CGRect> keyRects;

    ShownScreen() {
        if (!std::getenv("VELORA_RESOURCE_DIR")) setenv("VELORA_RESOURCE_DIR", "assets", 1);
        registerStoryboards();
        VLSettings::setEnableLogging(false);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        VLManager::engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                                       *AVAudioFormat::standardFormat(44100, 2), 4096);
        clock.emplace();
        screen = UIStoryboard::named("Parent")->instantiateInitialViewController<ParentController>();
        screen->delayedSetUp = nullptr;
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
        clock->advance(3.0);
        if (screen->presentedViewController()) screen->dismiss(false);
        clock->advance(3.0);
        window->displayIfNeeded();
        // The rectangles each change redraws, for the direct drawing.
        changeDisplay();
        displayRects = window->lastRedrawnRects();
        echoKey();
        keyRects = window->lastRedrawnRects();
    }
    void changeDisplay() {
        static bool odd = false;
        odd = !odd;
        screen->updateDisplay(odd ? "Cutoff: 41.0 %" : "Resonance: 12.5 %");
        clock->advance(0);
        window->displayIfNeeded();
    }
    void echoKey() {
        static bool down = false;
        down = !down;
        const auto owner = screen->conductor();
        LocalNotificationCenter::shared().center()->post(
            down ? NotificationName::keyPressedViaMIDI : NotificationName::keyReleasedViaMIDI, owner->instrument->uid,
            {{NotificationUserInfoKey::key, std::uint8_t{60}}});
        clock->advance(0);
        window->displayIfNeeded();
    }
};

ShownScreen& shownScreen() {
    static ShownScreen s;
    return s;
}

// A surface of the window's size for the direct drawing: each pass clips to every changed
// rectangle, clears it and draws into it, as the window's pass does.
struct DirectSurface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
    ~DirectSurface() { cairo_surface_destroy(surface); }
    template <class Draw>
    void draw(const std::vector<CGRect>& rects, Draw drawRect) {
        platform::CairoCanvas canvas(surface);
        CGContext context(canvas);
        for (const CGRect& r : rects) {
            context.saveGState();
            context.clip(r);
            context.clear(r);
            drawRect(context, r);
            context.restoreGState();
        }
        cairo_surface_flush(surface);
    }
};

// How many rectangles a change redraws and the points they cover, in the counters.
void countRects(benchmark::State& state, const std::vector<CGRect>& rects) {
    double points = 0;
    for (const CGRect& r : rects) points += r.width() * r.height();
    state.counters["rects"] = static_cast<double>(rects.size());
    state.counters["area"] = points;
}

void BM_FrameAfterADisplayChange(benchmark::State& state) {
    auto& s = shownScreen();
    for (auto _ : state) s.changeDisplay();
    countRects(state, s.displayRects);
}
BENCHMARK(BM_FrameAfterADisplayChange);

void BM_DirectCairoDisplayChange(benchmark::State& state) {
    auto& s = shownScreen();
    const auto label = s.screen->displayLabel.lock();
    const CGRect textRect = label->convert(label->textRect(), nullptr);
    NSTextAttributes attributes;
    attributes.font = label->fittedFont();
    attributes.color = label->textColor();
    attributes.alignment = label->textAlignment();
    attributes.lineBreakMode = label->lineBreakMode();
    DirectSurface target;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        target.draw(s.displayRects, [&](CGContext& context, const CGRect& r) {
            context.setFillColor(UIColor::white(0.1));
            context.fill(r);
            context.drawText(odd ? "Cutoff: 41.0 %" : "Resonance: 12.5 %", textRect, attributes);
        });
    }
}
BENCHMARK(BM_DirectCairoDisplayChange);

void BM_FrameAfterAKeyEcho(benchmark::State& state) {
    auto& s = shownScreen();
    for (auto _ : state) s.echoKey();
    countRects(state, s.keyRects);
}
BENCHMARK(BM_FrameAfterAKeyEcho);

// The keyboard's own drawing, called directly into the changed rectangles.
void BM_DirectCairoKeyEcho(benchmark::State& state) {
    auto& s = shownScreen();
    const auto keyboard = s.screen->keyboardView();
    const CGRect frame = keyboard->frameInWindow();
    DirectSurface target;
    for (auto _ : state) {
        target.draw(s.keyRects, [&](CGContext& context, const CGRect&) {
            context.translateBy(frame.minX(), frame.minY());
            UIGraphicsContextScope current(context);
            keyboard->draw(keyboard->bounds());
        });
    }
}
BENCHMARK(BM_DirectCairoKeyEcho);

} // namespace
