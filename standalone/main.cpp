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
#include "app/presets/AssetsBundle.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "platform/foundation/AudioLibraryMessages.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "platform/link/LinkSession.hpp"
#include "platform/uikit/ImageNamesNotFound.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What keeps the program from sounding or looking as it should: a device at another rate than
// the one the instrument was prepared for, sounds or (with screens) pictures that cannot be
// found. Each a sentence; empty when all is well.
std::vector<std::string> startProblems(const AVAudioEngine& engine, bool withScreens) {
    std::vector<std::string> problems;
    const double rendered = VLSettings::sampleRate();
    if (engine.openedDeviceName() != "null" && engine.deviceSampleRate() != rendered)
        problems.push_back("The audio device runs at " + std::to_string(std::lround(engine.deviceSampleRate())) +
                           " Hz, not at the " + std::to_string(std::lround(rendered)) +
                           " Hz the instrument was prepared for: notes sound out of tune until the program "
                           "starts again.");
    std::string folders;
    for (const auto& folder : platform::resourceDirectories()) folders += (folders.empty() ? "" : ", ") + folder.string();
    if (!bundleFolder(kAssetsBundleIdentifier))
        problems.push_back(std::string("The sound content \"") + kAssetsBundleIdentifier +
                           "\" was not found (beside the program or in its resource folders " + folders +
                           "): the sampled sounds and factory presets are missing.");
    const auto missing = platform::imageNamesNotFound();
    if (withScreens && !missing.empty())
        problems.push_back(std::to_string(missing.size()) + " pictures of the screens were not found (the first: \"" +
                           missing.front() + "\") in " + folders + ".");
    return problems;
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
    {
        // The engine's first read asks a JACK server for the rate the device will run at; with a
        // window the launch loads the root screen, which starts the engine and MIDI.
        platform::JACKMessageScope quiet(&toFrameworkLog);
        VLManager::engine()->setDeviceClientName(kProgram);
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
        platform::print("No audio output device could be opened (" + engine->deviceFallbackReason() +
                        "); playing to the null device");
    if (startUp) startUp->prepareFirstAppearance();
    delegate.observeApplication(application);
    delegate.applicationDidBecomeActive(application);

    const auto conductor = delegate.rootScreen->conductor();
    RunLoop::main().runPending(); // opens the MIDI sources found at start
    // Read through the conductor, not kept: a copy here would hold this tempo session (its stream
    // and its Link session) for the whole run after the delayed set-up replaced it.
    const bool linkOn = conductor && conductor->sequencerAU() && conductor->sequencerAU()->isLinkEnabled();
    // Problems of the start go to the terminal and onto the screen, before the start line.
    for (const auto& problem : startProblems(*engine, window != nullptr)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, std::string(kProgram) + ": " + problem);
        if (const auto screen = std::dynamic_pointer_cast<ParentController>(delegate.rootScreen))
            screen->showProblem("Something Is Missing", problem);
    }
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
