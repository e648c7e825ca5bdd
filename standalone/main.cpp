// Primara_Pixtorn: the instrument as a program without screens. It starts like the root screen
// (engine owner, engine, MIDI, settings, last preset), plays every MIDI source of the ALSA
// sequencer and of the JACK server to the default audio output, follows the Link tempo session
// once it is switched on (--link), and ends on Ctrl-C or SIGTERM.
//
//   Primara_Pixtorn [--link] [zidurovodo://...]

#include "app/Audio/Conductor.hpp"
#include "app/Shell/AppDelegate.hpp"
#include "app/Shell/StartUpSequence.hpp"
#include "app/Shell/TerminationSignals.hpp"
#include "app/Shell/URLOpener.hpp"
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

    UIApplication& application = UIApplication::shared();
    AppDelegate delegate(std::make_shared<XdgURLOpener>(), BuildSettings::current().makersPage);
    delegate.applicationDidFinishLaunchingWithOptions(application);
    // A tempo session opens a stream of its own, probing the servers again.
    delegate.setUpTempoSession = [](Conductor& conductor) {
        platform::JACKMessageScope quiet(&toFrameworkLog);
        conductor.setUpTempoSession();
    };

    auto startUp = StartUpSequence::create();
    startUp->delayedSetUp = [](Conductor& conductor) {
        platform::JACKMessageScope quiet(&toFrameworkLog);
        conductor.addSystemObservers();
        conductor.setUpTempoSession();
    };
    delegate.rootScreen = startUp;
    VLManager::engine()->setDeviceClientName(kProgram);
    {
        platform::JACKMessageScope quiet(&toFrameworkLog);
        (void)platform::MIDIServer::shared();
        (void)startUp->loadView();
    }
    const auto engine = VLManager::engine();
    const char* chosen = std::getenv("VELORA_AUDIO_DEVICE");
    if (engine->openedDeviceName() == "null" && !(chosen && std::string_view(chosen) == "null"))
        platform::print("No audio output device could be opened; playing to the null device");
    startUp->prepareFirstAppearance();
    delegate.observeApplication(application);
    delegate.applicationDidBecomeActive(application);

    const auto conductor = startUp->conductor();
    RunLoop::main().runPending(); // opens the MIDI sources found at start
    const auto& session = conductor->sequencerAU();
    const bool linkOn = session && session->isLinkEnabled();
    platform::print(std::string(kProgram) + ": audio to " + engine->openedDeviceName() + " at " +
                    std::to_string(static_cast<long>(engine->deviceSampleRate())) + " Hz, " +
                    std::to_string(engine->deviceBufferFrames()) + " frames; MIDI sources: " +
                    sourcesText(*conductor) + "; Link " + (linkOn ? "on" : "off"));
    if (options->url) delegate.applicationOpen(application, *options->url);

    while (!TerminationSignals::requested()) RunLoop::main().runUntil([] { return TerminationSignals::requested(); }, 3600);

    delegate.applicationWillTerminate(application);
    if (const auto& running = conductor->sequencerAU()) running->stop();
    conductor->setSequencerAU(nullptr);
    (void)VLManager::stop();
    conductor->midi->closeAllInputs();
    platform::MIDIServer::useBackend(platform::MIDIBackendKind::inProcess);
    platform::print(std::string(kProgram) + ": stopped");
    return 0;
}
