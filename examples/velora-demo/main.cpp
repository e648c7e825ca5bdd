// The framework's example program: a short arpeggio through a mixer, played on
// the default output device (the null device when there is none), then rendered
// offline into a WAV file.

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLConnectionOperators.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

namespace {

// A soft arpeggio: eight notes a second over an A minor chord, each with a short decay.
class Arpeggio : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    std::string description() const override { return "Arpeggio"; }
    // The position in the tune comes from the cycle's sample time, while the oscillator's phase is
    // carried in `phase_` from one call to the next. A note change therefore alters the speed of
    // the wave but not its phase.
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        static constexpr double kNotes[] = {220.0, 261.63, 329.63, 440.0, 329.63, 261.63};
        const double rate = cycle.sampleRate > 0 ? cycle.sampleRate : 44100.0;
        // At 44100 Hz this is 5512 frames, the half frame being dropped.
        const auto noteFrames = static_cast<AVAudioFramePosition>(rate / 8);
        for (std::uint32_t i = 0; i < cycle.frameCount; ++i) {
            const AVAudioFramePosition t = cycle.sampleTime + i;
            // Frame 12000 at 44100 Hz falls in note 2, which is 329.63 Hz; after six notes the
            // pattern starts again.
            const double frequency = kNotes[(t / noteFrames) % 6];
            const double age = static_cast<double>(t % noteFrames) / rate;
            phase_ += 2 * std::numbers::pi * frequency / rate;
            // One subtraction is enough because a step stays below a full turn for these notes at
            // audio rates.
            if (phase_ > 2 * std::numbers::pi) phase_ -= 2 * std::numbers::pi;
            // The age returns to 0 with each note, so the level starts at 0.3 and falls to about
            // 0.067 by the end of its eighth of a second.
            const auto v = static_cast<float>(0.3 * std::exp(-age * 12.0) * std::sin(phase_));
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[i] = v;
        }
    }
    void reset() override { phase_ = 0; }

private:
    double phase_ = 0;
};

} // namespace

int main() {
    auto source = std::make_shared<VLNode>(std::make_shared<Arpeggio>(), true);
    auto mixer = std::make_shared<VLMixer>();
    source >> mixer;
    mixer->setVolume(0.8);
    VLManager::setOutput(mixer);

    if (auto started = VLManager::start(); !started) {
        std::fprintf(stderr, "velora-demo: the engine did not start: %s\n",
                     started.error().localizedDescription().c_str());
        return 1;
    }
    auto engine = VLManager::engine();
    std::printf("Playing a short arpeggio on \"%s\" (%.0f Hz, %u frames a buffer)...\n",
                engine->openedDeviceName().c_str(), engine->deviceSampleRate(), engine->deviceBufferFrames());
    // Keeps the program here while the engine plays; without the wait it would stop at once.
    RunLoop::main().runFor(2.0);
    (void)VLManager::stop();

    const auto path = std::filesystem::temp_directory_path() / "velora-demo.wav";
    // The file takes its settings from the framework's own audio format.
    auto file = AVAudioFile::forWriting(path, audioSettings(VLSettings::audioFormat()));
    if (!file) {
        std::fprintf(stderr, "velora-demo: cannot create %s: %s\n", path.c_str(),
                     file.error().localizedDescription().c_str());
        return 1;
    }
    // The result is kept and tested only after the file is closed, so the file is closed on
    // failure too.
    auto rendered = VLManager::renderToFile(**file, 4096, 3.0);
    (*file)->close();
    if (!rendered) {
        std::fprintf(stderr, "velora-demo: offline rendering failed: %s\n",
                     rendered.error().localizedDescription().c_str());
        return 1;
    }
    std::printf("Rendered 3 seconds offline into %s\n", path.c_str());
    return 0;
}
