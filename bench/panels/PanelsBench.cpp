// The two roads of a parameter between the engine and the four shown panels, against a
// plain loop doing the same comparisons over the bound controls, one main-queue push and one
// parameter store:
// - a per-parameter notification posted on the private centre, delivered to the main, effects,
//   layers and sequencer panels and shown on its knob once the main queue has drained;
// - one drag step of the cutoff knob: its callback, the tree, the engine, the notification
//   and back onto the knob with its redraw request.
#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/MoreController.hpp"
#include "app/panels/SeqController.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

using P = BaseParameter;

// An offline engine, a Conductor and the four panels shown, their views outside any window:
// the measured road ends at the knob's redraw request, and no draw pass follows it.
struct ShownPanels {
    std::optional<VirtualClock> clock;
    std::shared_ptr<Conductor> conductor;
    std::vector<std::shared_ptr<ControlPanel>> panels;
    std::shared_ptr<MainController> main;

    ShownPanels() {
        VLSettings::setEnableLogging(false);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        VLManager::engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                                       *AVAudioFormat::standardFormat(44100, 2), 4096);
        clock.emplace();
        conductor = Conductor::create(Deliverable::standalone);
        main = UIViewController::create<MainController>();
        auto more = UIViewController::create<MoreController>();
        more->didShowTips = true;
        auto seq = UIViewController::create<SeqController>();
        seq->didShowTips = true;
        panels = {main, UIViewController::create<FXController>(), more, seq};
        CGFloat y = 0;
        for (const auto& panel : panels) {
            panel->conductor = conductor;
            panel->view()->setFrame(CGRect(0, y, 1024, 400));
            y += 400;
            panel->viewWillAppear(false);
            panel->viewDidAppear(false);
        }
        clock->advance(0.01);
    }
    ~ShownPanels() {
        for (const auto& panel : panels) panel->viewWillDisappear(false);
        clock->advance(0.01);
        panels.clear();
        main.reset();
        conductor.reset();
        clock.reset();
        VLManager::engine()->disableManualRenderingMode();
    }
};

ShownPanels& shown() {
    static ShownPanels panels;
    return panels;
}

float nextValue() {
    static float value = 0;
    value = value > 0.9f ? 0.1f : value + 0.01f;
    return value;
}

void BM_NotificationShownOnFourPanels(benchmark::State& state) {
    auto& s = shown();
    auto knob = s.main->cutoffKnob.lock();
    const std::string name(identifier(P::cutoff));
    const std::string uid = s.conductor->instrument->uid;
    const auto& center = LocalNotificationCenter::shared().center();
    for (auto _ : state) {
        const float value = nextValue();
        center->post(name, uid, {{"normalized", value}, {"param", P::cutoff}});
        s.clock->advance(0);
        benchmark::DoNotOptimize(knob->knobValue());
    }
}
BENCHMARK(BM_NotificationShownOnFourPanels);

void BM_KnobDragThroughTheEngineAndBack(benchmark::State& state) {
    auto& s = shown();
    auto knob = s.main->cutoffKnob.lock();
    for (auto _ : state) {
        knob->callback()(nextValue());
        s.clock->advance(0);
        benchmark::DoNotOptimize(knob->knobValue());
    }
}
BENCHMARK(BM_KnobDragThroughTheEngineAndBack);

// The plain loop: the same comparisons over the four panels' bound controls, one queue push
// drained and one parameter store.
void BM_PlainLoopOverTheBoundControls(benchmark::State& state) {
    auto& s = shown();
    std::vector<std::vector<std::shared_ptr<ParameterController>>> controls;
    for (const auto& panel : s.panels) controls.push_back(panel->boundControls());
    std::atomic<float> store{0};
    int matches = 0;
    for (auto _ : state) {
        const float value = nextValue();
        for (const auto& list : controls)
            for (const auto& control : list)
                if (control->parameter() && control->parameter()->baseParameter == P::cutoff) ++matches;
        DispatchQueue::main()->async([&store, value] { store.store(value, std::memory_order_relaxed); });
        s.clock->advance(0);
        benchmark::DoNotOptimize(store.load());
    }
    benchmark::DoNotOptimize(matches);
}
BENCHMARK(BM_PlainLoopOverTheBoundControls);

} // namespace

BENCHMARK_MAIN();
