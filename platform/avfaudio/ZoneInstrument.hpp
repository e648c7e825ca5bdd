#pragma once

#include "platform/avfaudio/SamplerInstrument.hpp"
#include "platform/avfaudio/SamplerZone.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The platform sampler's instrument of zones: a note plays the first zone, in list order,
// that holds its key and velocity, repitched from the zone's root key and read at the
// output rate with linear interpolation (from the root key only where the zone tracks
// pitch), looping where the zone loops. A note-off (or the sustain pedal's release, or all
// notes off) fades the note out over kReleaseSeconds, except on a one-shot zone. 64 voices; a note
// with none free takes the one started longest ago (ties to the lower index).
//
// Gains: velocity v plays at (v / 127)², channel volume c at (c / 127)² (127 at start),
// channel pan p moves the balance from left (0) through centre (64) to right (127).
class ZoneInstrument final : public SamplerInstrument {
public:
    static constexpr std::size_t kVoiceCount = 64;
    static constexpr double kReleaseSeconds = 0.03;

    // An instrument of the zones, in list order, at an output rate (above 0). Control thread.
    ZoneInstrument(std::shared_ptr<const std::vector<SamplerZone>> zones, double sampleRate);

    const std::vector<SamplerZone>& zones() const noexcept { return *zones_; }

    double sampleRate() const noexcept override { return sampleRate_; }
    std::unique_ptr<SamplerInstrument> remade(double sampleRate) const override;
    void handleMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept override;
    void reset() noexcept override;
    void render(float* left, float* right, std::uint32_t frames, float tuningCents) noexcept override;

    // Voices sounding now (releasing ones included). Render thread, or while not rendering.
    std::size_t activeVoices() const noexcept;

private:
    enum class Stage : std::uint8_t { off, playing, sustained, releasing };

    struct Voice {
        const SamplerZone* zone = nullptr;
        Stage stage = Stage::off;
        std::uint8_t key = 0;
        std::uint8_t channel = 0;
        double position = 0;   // frames into the zone
        double baseStep = 0;   // zone frames per output frame before bend and tuning
        float velocityGain = 0;
        float level = 1;       // release envelope
        std::uint64_t startOrder = 0;
    };

    struct Channel {
        float bendSemitones = 0;
        float volume = 1;
        std::uint8_t pan = 64;
        bool sustain = false;
    };

    void noteOn(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) noexcept;
    void noteOff(std::uint8_t channel, std::uint8_t key) noexcept;
    void controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value) noexcept;
    Voice& freeVoice() noexcept;
    void renderVoice(Voice& voice, float* left, float* right, std::uint32_t frames, float pitchRatio) noexcept;

    std::shared_ptr<const std::vector<SamplerZone>> zones_;
    std::array<Voice, kVoiceCount> voices_{};
    std::array<Channel, 16> channels_{};
    double sampleRate_ = 44100;
    float releaseStep_ = 0;
    std::uint64_t nextOrder_ = 1;
};

} // namespace platform
