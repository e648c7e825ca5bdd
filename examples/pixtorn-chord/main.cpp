// Builds the instrument's engine owner as the standalone program does, loads the two default
// sounds into both layers' samplers, plays a C major chord for two seconds offline and writes
// it to a WAV file (the first argument, or "pixtorn-chord.wav" in the temporary directory).
// With "--record TAKE.wav" after it, the output recorder is armed first, as the record button
// does: the chord's first note starts the take, and the exported take is copied to TAKE.wav.

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LayerSounds.hpp"

#include "platform/foundation/RunLoop.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Keeps the exported take the recorder hands over.
class KeptTake : public AudioRecorderFileDelegate {
public:
    void shareRecording(const std::shared_ptr<VLAudioFile>& file) override { take = file; }
    std::shared_ptr<VLAudioFile> take;
};

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path path =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "pixtorn-chord.wav";
    const bool record = argc > 3 && std::string(argv[2]) == "--record";

    // Run from the build tree, the generated bundle lies in the assets folder beside "bin".
    std::error_code error;
    const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "assets";
    if (!std::getenv("VELORA_RESOURCE_DIR") && !error && std::filesystem::is_directory(beside, error))
        setenv("VELORA_RESOURCE_DIR", beside.c_str(), 0);

    auto conductor = Conductor::create(Deliverable::standalone);
    auto& instrument = *conductor->instrument;
    const int loaded = loadLayerSounds(instrument, kDefaultLayer1Sound, kDefaultLayer2Sound);
    if (loaded != 2) {
        std::fprintf(stderr, "pixtorn-chord: %d of the 2 default sounds loaded (is the assets bundle built?)\n", loaded);
        return 1;
    }
    VLManager::setOutput(instrument.lastNode());

    auto file = AVAudioFile::forWriting(path, audioSettings(VLSettings::audioFormat()));
    if (!file) {
        std::fprintf(stderr, "pixtorn-chord: cannot create %s: %s\n", path.c_str(),
                     file.error().localizedDescription().c_str());
        return 1;
    }
    auto kept = std::make_shared<KeptTake>();
    const auto& recorder = instrument.audioRecorder;
    if (record) {
        recorder->fileDelegate = kept;
        recorder->toggleRecord(1);
        conductor->isRecordingArmed = true;
    }
    // The chord starts with the first rendered cycle and is held to the end.
    auto playChord = [&] {
        for (std::uint8_t note : {60, 64, 67}) conductor->playKeyboardNote(note, 100, 0, 0);
    };
    // Offline rendering runs faster than real time: the take's tap gets time to keep up.
    const double rate = VLSettings::sampleRate();
    auto keepUp = [&](double done) {
        if (!record || !recorder->nodeRecorder) return;
        const auto wanted = static_cast<AVAudioFramePosition>(done * 2.0 * rate) - 1024;
        // The tap's thread writes the take: its length is read under the recorder's lock.
        for (int i = 0; i < 5000 && recorder->nodeRecorder->recordedDuration() * rate < static_cast<double>(wanted); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto rendered = VLManager::renderToFile(**file, 1024, 2.0, playChord, keepUp);
    (*file)->close();
    if (record) {
        recorder->toggleRecord(0);
        if (!RunLoop::main().runUntil([&] { return kept->take != nullptr; }, 30.0)) {
            std::fprintf(stderr, "pixtorn-chord: the take was not exported\n");
            return 1;
        }
        std::error_code copied;
        std::filesystem::copy_file(kept->take->url(), argv[3], std::filesystem::copy_options::overwrite_existing, copied);
        if (copied) {
            std::fprintf(stderr, "pixtorn-chord: cannot copy the take: %s\n", copied.message().c_str());
            return 1;
        }
        std::printf("Recorded the take %s into %s\n", kept->take->fileNamePlusExtension().c_str(), argv[3]);
    }
    if (!rendered) {
        std::fprintf(stderr, "pixtorn-chord: offline rendering failed: %s\n",
                     rendered.error().localizedDescription().c_str());
        return 1;
    }
    std::printf("Rendered a two-second chord into %s\n", path.c_str());
    return 0;
}
