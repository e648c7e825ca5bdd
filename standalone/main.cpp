// Primara_Pixtorn: the instrument as a program. Where an X server answers it opens one window,
// "Primara Pixtorn", whose root screen makes the engine owner, starts the engine and listens to
// MIDI; without a display it says so in one line beginning "No display" and runs without screens,
// starting the same way (engine owner, engine, MIDI, settings, last preset). Either way it plays
// every MIDI source of the ALSA sequencer and of the JACK server to the default audio output,
// follows the Link tempo session once it is switched on (--link), and ends on Ctrl-C, SIGTERM or
// the window's closing.
//
//   Primara_Pixtorn [--link] [zidurovodo://...]

#include "app/Audio/Conductor.hpp"
#include "app/Shell/AppDelegate.hpp"
#include "app/Shell/ParentController.hpp"
#include "app/Shell/ProgramWindow.hpp"
#include "app/Shell/ScreensaverSuspension.hpp"
#include "app/Shell/Storyboards.hpp"
#include "app/PopUpControllers/SleepSwitch.hpp"
#include "app/Shell/StartUpSequence.hpp"
#include "app/Shell/TerminationSignals.hpp"
#include "app/Shell/URLOpener.hpp"
#include "app/TempoSession/LinkSettingsViewController.hpp"
#include "app/TempoSession/SequencerAU.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "platform/foundation/AudioLibraryMessages.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "platform/link/LinkSession.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kProgram = "Primara_Pixtorn";

// The libraries' own lines go to the framework's log, below the terminal's level.
void toFrameworkLog(std::string_view library, std::string_view text) {
    VLLogTo(VLLogCategory::general(), OSLogType::debug, std::string(library) + ":", std::string(text));
}

// The terminal hears the log's errors and faults only, on standard error.
class TerminalLog : public platform::LogSink {
public:
    void write(const OSLogEntry& entry) override {
        if (entry.type != OSLogType::error && entry.type != OSLogType::fault) return;
        const std::string line = platform::formatLogLine(entry) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
};

struct Options {
    bool link = false;
    std::optional<std::string> url;
};

std::optional<Options> readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--link") options.link = true;
        else if (!argument.starts_with("-") && !options.url) options.url = std::string(argument);
        else return std::nullopt;
    }
    return options;
}

// Run from the build tree, the generated bundle lies in the assets folder beside "bin".
void findAssetsBesideTheProgram() {
    std::error_code error;
    const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "assets";
    if (!std::getenv("VELORA_RESOURCE_DIR") && !error && std::filesystem::is_directory(beside, error))
        ::setenv("VELORA_RESOURCE_DIR", beside.c_str(), 0);
}

std::string sourcesText(const Conductor& conductor) {
    std::string text;
    for (const auto& input : conductor.midiInputs) text += (text.empty() ? "" : ", ") + input.name;
    return text.empty() ? "none" : text;
}

} // namespace

int main(int argc, char** argv) {
    platform::routeALSAMessages(&toFrameworkLog);
    platform::setLogSink(std::make_shared<TerminalLog>());
    const auto options = readOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--link] [zidurovodo://...]\n", kProgram);
        return 2;
    }
    findAssetsBesideTheProgram();
    TerminationSignals::install();

    // Link stays off until the user switches it on: a peer can set the tempo and start the sequencer.
    if (options->link) platform::LinkSession::storeEnabledDefault(true);
    Conductor::setTempoSessionMaker(SequencerAU::maker());
    ParentController::setLinkSettingsMaker(LinkSettingsViewController::maker());

    std::string whyNoWindow;
    std::shared_ptr<ProgramWindow> window = ProgramWindow::open({}, &whyNoWindow);
    if (!window) platform::print("No display (" + whyNoWindow + "): running without a window");

    // While the don't-sleep switch is on, the screensaver keeps away from the window.
    ScreensaverSuspension screensaver;
    if (window) screensaver.setWindow(window->windowId());
    sleepswitch::setIdleTimerFollower([&screensaver](bool disabled) { screensaver.setIdleTimerDisabled(disabled); });

    registerStoryboards();
    UIApplication& application = UIApplication::shared();
    AppDelegate delegate(std::make_shared<XdgURLOpener>(), BuildSettings::current().makersPage);
    delegate.window = window;
    VLManager::engine()->setDeviceClientName(kProgram);
    {
        // With a window the launch loads the root screen, which starts the engine and MIDI.
        platform::JACKMessageScope quiet(&toFrameworkLog);
        (void)platform::MIDIServer::shared();
        delegate.applicationDidFinishLaunchingWithOptions(application);
    }
    // A tempo session opens a stream of its own, probing the servers again.
    delegate.setUpTempoSession = [](Conductor& conductor) {
        platform::JACKMessageScope quiet(&toFrameworkLog);
        conductor.setUpTempoSession();
    };

    std::shared_ptr<StartUpSequence> startUp;
    if (!delegate.rootScreen) {
        startUp = StartUpSequence::create();
        startUp->delayedSetUp = [](Conductor& conductor) {
            platform::JACKMessageScope quiet(&toFrameworkLog);
            conductor.addSystemObservers();
            conductor.setUpTempoSession();
        };
        delegate.rootScreen = startUp;
        platform::JACKMessageScope quiet(&toFrameworkLog);
        (void)startUp->loadView();
    }
    const auto engine = VLManager::engine();
    const char* chosen = std::getenv("VELORA_AUDIO_DEVICE");
    if (engine->openedDeviceName() == "null" && !(chosen && std::string_view(chosen) == "null"))
        platform::print("No audio output device could be opened; playing to the null device");
    if (startUp) startUp->prepareFirstAppearance();
    delegate.observeApplication(application);
    delegate.applicationDidBecomeActive(application);

    const auto conductor = delegate.rootScreen->conductor();
    RunLoop::main().runPending(); // opens the MIDI sources found at start
    const auto& session = conductor ? conductor->sequencerAU() : nullptr;
    const bool linkOn = session && session->isLinkEnabled();
    platform::print(std::string(kProgram) + ": audio to " + engine->openedDeviceName() + " at " +
                    std::to_string(static_cast<long>(engine->deviceSampleRate())) + " Hz, " +
                    std::to_string(engine->deviceBufferFrames()) + " frames; MIDI sources: " +
                    (conductor ? sourcesText(*conductor) : std::string("none")) + "; Link " + (linkOn ? "on" : "off"));
    if (options->url) delegate.applicationOpen(application, *options->url);

    // Closing the window ends the program as Ctrl-C does.
    const auto stopRequested = [] { return TerminationSignals::requested(); };
    if (window) window->runUntil(stopRequested);
    else while (!stopRequested()) RunLoop::main().runUntil(stopRequested, 3600);

    delegate.applicationWillTerminate(application);
    if (conductor) {
        if (const auto& running = conductor->sequencerAU()) running->stop();
        conductor->setSequencerAU(nullptr);
    }
    (void)VLManager::stop();
    if (conductor) conductor->midi->closeAllInputs();
    sleepswitch::setIdleTimerFollower(nullptr);
    screensaver.setWindow(std::nullopt);
    delegate.window.reset();
    window.reset();
    platform::MIDIServer::useBackend(platform::MIDIBackendKind::inProcess);
    platform::print(std::string(kProgram) + ": stopped");
    return 0;
}
