// The framework's user-interface kit in a window: a playground of a knob, an envelope
// view and a keyboard view, a live view of the output and spectrum plots of a tone and a
// label the playground loop keeps up to date, and the Bluetooth MIDI pairing button.
// What the user does is printed, one line per change.
//
//   velora-kit [--seconds N]     runs until the window is closed, or for N seconds

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/MIDI/VLBluetoothMIDIButton.hpp"
#include "framework/Common/Nodes/VLConnectionOperators.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/UserInterface/VLADSRView.hpp"
#include "framework/UserInterface/VLKeyboardView.hpp"
#include "framework/UserInterface/VLLiveViewController.hpp"
#include "framework/UserInterface/VLNodeFFTPlot.hpp"
#include "framework/UserInterface/VLNodeOutputPlot.hpp"
#include "framework/UserInterface/VLPlaygroundLoop.hpp"
#include "framework/UserInterface/VLPlaygroundView.hpp"
#include "framework/UserInterface/VLRotaryKnob.hpp"
#include "framework/UserInterface/VLStylist.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UINavigationBar.hpp"
#include "platform/uikit/UINavigationController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowHost.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace {

// A steady tone whose pitch follows the knob.
class Tone : public AVAudioNode {
public:
    // Written by the knob's callback and read by both the renderer and the label's loop. It is
    // atomic so that these need no lock, and relaxed order is enough because no other data depends
    // on it.
    std::atomic<double> frequency{440.0};
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    std::string description() const override { return "Tone"; }
    // Reads the frequency once per cycle, so a turn of the knob takes effect from the next buffer.
    // The phase carries over between cycles, which keeps the wave continuous when the pitch
    // changes.
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        const double rate = cycle.sampleRate > 0 ? cycle.sampleRate : 44100.0;
        // The phase advance per frame in radians: 440 Hz at 44100 Hz gives about 0.0627.
        const double step = 2 * std::numbers::pi * frequency.load(std::memory_order_relaxed) / rate;
        for (std::uint32_t i = 0; i < cycle.frameCount; ++i) {
            // Wrapping keeps the phase below one turn, so it does not lose precision as the tone
            // runs on.
            phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
            const auto v = static_cast<float>(0.2 * std::sin(phase_));
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[i] = v;
        }
    }

private:
    double phase_ = 0;
};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Flushing after each line lets a program reading through a pipe see it at once, not when the
    // buffer fills.
    std::fflush(stdout);
}

class PrintingKeyboard : public VLKeyboardDelegate {
public:
    void noteOn(std::uint8_t note) override { say("note on " + std::to_string(note)); }
    void noteOff(std::uint8_t note) override { say("note off " + std::to_string(note)); }
};

} // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    // Stopping one short of the end means that an option always has a following argument to read,
    // and a final "--seconds" without a number is ignored. Text that is not a number gives 0,
    // which means no time limit.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);

    auto tone = std::make_shared<Tone>();
    // Both handles are kept: `tone` to change the pitch, `toneNode` to connect and plot the sound.
    auto toneNode = std::make_shared<VLNode>(tone, true);
    auto mixer = std::make_shared<VLMixer>();
    toneNode >> mixer;
    VLManager::setOutput(mixer);
    // A failed start is only reported and the window still opens, whereas a missing window ends
    // the program.
    if (auto started = VLManager::start(); !started)
        std::fprintf(stderr, "velora-kit: the engine did not start: %s\n", started.error().localizedDescription().c_str());

    X11WindowOptions options;
    options.title = "Velora kit";
    auto window = UIWindow::x11(CGRect(0, 0, 1024, 768), options);
    if (!window) {
        std::fprintf(stderr, "velora-kit: no X11 window could be shown (is DISPLAY set?)\n");
        return 1;
    }
    window->setBackgroundColor(VLStylist::sharedInstance().bgColor());

    auto root = UIViewController::create();
    root->view()->setFrame(window->bounds());
    root->view()->setBackgroundColor(VLStylist::sharedInstance().bgColor());
    window->addSubview(root->view());

    // The playground: a title, the knob and the envelope, stacked.
    auto playground = UIView::create<VLPlaygroundView>(CGRect(0, 0, 520, 640));
    playground->addTitle("Velora kit");
    // The knob starts at 440 Hz and spans 110 to 880 Hz, two octaves down and one up. Its callback
    // holds a share of the tone, so the tone stays valid for as long as the callback exists.
    auto knob = VLRotaryKnob::create("Pitch", 440, {110, 880}, 1, "%.0f Hz", UIColor(0.2, 0.5, 0.9),
                                     CGRect(0, 0, 220, 170), [tone](double value) {
                                         tone->frequency.store(value, std::memory_order_relaxed);
                                         char text[64];
                                         std::snprintf(text, sizeof text, "knob %.1f", value);
                                         say(text);
                                     });
    playground->addSubview(knob);
    // Prints the four values on one line with three decimals, in the order the view passes them.
    auto envelope = VLADSRView::create([](double a, double d, double s, double r) {
        char text[96];
        std::snprintf(text, sizeof text, "envelope %.3f %.3f %.3f %.3f", a, d, s, r);
        say(text);
    });
    envelope->setBgColor(UIColor::white(0.15));
    playground->addSubview(envelope);
    root->view()->addSubview(playground);

    // The live view: the plots of the tone and a label kept current by the loop.
    auto live = UIViewController::create<VLLiveViewController>();
    // The live controller becomes a child of the root before its view is placed in the root's
    // view, so the controller tree matches the view tree.
    root->addChild(live);
    live->view()->setFrame(CGRect(560, 20, 400, 560));
    root->view()->addSubview(live->view());
    live->addTitle("Output");
    // Plots the tone before the mixer.
    auto outputPlot = VLNodeOutputPlot::create(toneNode, CGRect(0, 0, 400, 120), 1024);
    outputPlot->setBackgroundColor(UIColor::black());
    outputPlot->setColor(UIColor::green());
    live->addView(outputPlot);
    // One tap per bus: the spectrum taps the mixer after the tone.
    auto spectrum = VLNodeFFTPlot::create(mixer, CGRect(0, 0, 400, 120), 1024);
    spectrum->setBackgroundColor(UIColor::black());
    spectrum->setColor(UIColor::orange());
    spectrum->setShouldCenterYAxis(false);
    spectrum->setShouldFill(true);
    live->addView(spectrum);
    auto pitch = live->addLabel("");
    // Four times a second the label is rewritten from the tone's current frequency, so it follows
    // the knob without the knob knowing about it. The label starts empty, and the returned loop is
    // kept in a local until the program ends.
    auto loop = VLPlaygroundLoop::every(0.25, [pitch, tone] {
        char text[64];
        std::snprintf(text, sizeof text, "Tone: %.1f Hz", tone->frequency.load(std::memory_order_relaxed));
        pitch->setText(text);
    });

    // The keyboard along the bottom and the pairing button, centred on the screen.
    auto keyboard = VLKeyboardView::create(1024, 84, 4, 2, false);
    // The keyboard is created from a size alone, so its place is set here: 684 plus its height of
    // 84 reaches the window's bottom edge at 768.
    keyboard->setFrame(CGRect(0, 684, 1024, 84));
    // Kept in a local so that the delegate lives through the whole event loop.
    auto printer = std::make_shared<PrintingKeyboard>();
    keyboard->setDelegate(printer);
    root->view()->addSubview(keyboard);
    auto bluetooth = UIView::create<VLBluetoothMIDIButton>(CGRect(600, 600, 200, 50));
    bluetooth->setTitle(std::string("Bluetooth MIDI"), 0);
    bluetooth->setBackgroundColor(UIColor(0.2, 0.3, 0.5));
    bluetooth->centerPopupIn(root->view());
    root->view()->addSubview(bluetooth);
    say("ready");

    // Computed even when no limit was given; the loop looks at it only if `seconds` is above 0.
    // The steady clock keeps the limit right when the system time is changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Remembers the previous pass, so that opening and closing each print one line instead of one
    // per pass.
    bool pairingShown = false;
    // Each pass handles the window's events, then gives the run loop 1/120 of a second. It ends
    // when pumping fails, the window is closed or the time is up.
    while (window->host()->pump() && window->host()->isOpen()) {
        RunLoop::main().runFor(1.0 / 120);
        // The cast gives null both when nothing is presented and when the presented controller is
        // of another kind, so either counts as not shown.
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
        const bool shown = navigation != nullptr;
        if (shown && !pairingShown) {
            // The new screen must be laid out first, or the button's frame read below could be out
            // of date.
            window->layoutIfNeeded();
            const CGRect done = navigation->navigationBar()->rightButton()->frameInWindow();
            // The centre is printed in whole window coordinates, with fractions dropped, so a
            // script can tell where to click.
            say("pairing shown, Done at " + std::to_string(int(done.midX())) + " " + std::to_string(int(done.midY())));
        }
        if (!shown && pairingShown) say("pairing closed");
        pairingShown = shown;
        if (seconds > 0 && std::chrono::steady_clock::now() > end) break;
    }
    (void)VLManager::stop();
    say("closed");
    return 0;
}
