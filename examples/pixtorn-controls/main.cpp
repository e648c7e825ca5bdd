// The application's controls in a window: knobs drawn in code and from film strips,
// toggles, labels, the keyboard, the pitch and modulation pads, and a tooltip over the
// flat knob that a tap sends away. What the user does is printed, one line per change;
// "ready" once the window shows.
//
//   pixtorn-controls [--seconds N]     runs until the window is closed, or for N seconds

#include "ControlFactories.hpp"

#include "app/controls/EasyTipView.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowHost.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Says what happens to the tip.
class TipReporter : public EasyTipViewDelegate {
public:
    void tipViewWasTapped(EasyTipView&) override { say("tip tapped"); }
    void tipViewWasDismissed(EasyTipView&) override { say("tip dismissed"); }
};

} // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);

    X11WindowOptions options;
    options.title = "Pixtorn controls";
    auto window = UIWindow::x11(CGRect(0, 0, 1024, 768), options);
    if (!window) {
        std::fprintf(stderr, "pixtorn-controls: no X11 window could be shown (is DISPLAY set?)\n");
        return 1;
    }
    window->setBackgroundColor(UIColor::white(0.15));
    auto panel = UIView::create(window->bounds());
    panel->setBackgroundColor(UIColor::white(0.15));
    window->addSubview(panel);

    std::shared_ptr<UIView> flat;
    auto factories = controlFactories();
    for (auto& factory : playingControlFactories()) factories.push_back(std::move(factory));
    for (const auto& factory : factories) {
        auto control = factory.make(say);
        if (!control) continue;
        if (factory.name == "flat knob") flat = control;
        panel->addSubview(control);
    }

    auto reporter = std::make_shared<TipReporter>();
    EasyTipView::Preferences tips;
    tips.drawing.backgroundColor = UIColor::black();
    tips.drawing.foregroundColor = UIColor::whiteColor();
    tips.drawing.font = UIFont::named("lcd-hd44780u-a02", 14).value_or(UIFont::systemFont(14));
    tips.drawing.arrowPosition = EasyTipArrowPosition::top;
    std::shared_ptr<EasyTipView> tip;
    if (flat) {
        tip = EasyTipView::show(true, flat, panel, std::string("Drag up to turn"), tips, reporter);
        const CGRect at = tip->frame();
        char line[96];
        std::snprintf(line, sizeof line, "tip shown at %d %d", static_cast<int>(at.midX()), static_cast<int>(at.midY()));
        say(line);
    }

    window->displayIfNeeded();
    say("ready");
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (window->host()->pump() && window->host()->isOpen()) {
        RunLoop::main().runFor(1.0 / 120);
        if (seconds > 0 && std::chrono::steady_clock::now() > end) break;
    }
    say("closed");
    return 0;
}
