// Builds the instrument's engine owner as the standalone program does, loads the two default
// sounds into both layers' samplers, plays a C major chord for two seconds offline and writes
// it to a WAV file (the first argument, or "pixtorn-chord.wav" in the temporary directory).

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LayerSounds.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    const std::filesystem::path path =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "pixtorn-chord.wav";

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
    VLManager::setOutput(instrument.finalDCBlock);

    auto file = AVAudioFile::forWriting(path, audioSettings(VLSettings::audioFormat()));
    if (!file) {
        std::fprintf(stderr, "pixtorn-chord: cannot create %s: %s\n", path.c_str(),
                     file.error().localizedDescription().c_str());
        return 1;
    }
    // The chord starts with the first rendered cycle and is held to the end.
    auto playChord = [&] {
        for (std::uint8_t note : {60, 64, 67}) conductor->playKeyboardNote(note, 100, 0, 0);
    };
    auto rendered = VLManager::renderToFile(**file, 4096, 2.0, playChord);
    (*file)->close();
    if (!rendered) {
        std::fprintf(stderr, "pixtorn-chord: offline rendering failed: %s\n",
                     rendered.error().localizedDescription().c_str());
        return 1;
    }
    std::printf("Rendered a two-second chord into %s\n", path.c_str());
    return 0;
}
