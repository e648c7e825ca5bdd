// The root screen's cost per parameter notification: the observer's path (instrument filter,
// user info, parameter look-up, value text, the display's main-queue update and the idle work
// item) against a plain loop doing the same look-up and text into a label.
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStoryboard.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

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

} // namespace
