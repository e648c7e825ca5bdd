#pragma once

#include "framework/Common/Sequencing/VLTimelineTap.hpp"
#include "platform/avfaudio/AVAudioTime.hpp"
#include "platform/avfaudio/AVAudioUnitSampler.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

// A metronome on the platform sampler: one bar of `beatCount` beats loops on the timeline of a
// pre-render tap on the metronome's own unit, and before each buffer the sampler renders it
// gets a note-on for every beat falling into that buffer, at the beat's exact frame: note 1
// for the downbeat at the downbeat volume, note 0 for the others at the beat volume. The two
// notes play the sound files as one-shot zones on keys 0 and 1; without a file that exists,
// two beeps of its own (written in a folder private to the process, loaded and deleted).
//
// A bar holds 1 to 32 beats; a tempo must be above 0; volumes run from 0 to 1 (stored as a
// byte 0 to 255, sent as a velocity 0 to 127). Refused values are logged and change nothing.
// Stopped after construction at bar position 0, 4 beats at 120 beats per minute.
//
// Everything but the timeline block runs on a control thread; the block runs on the render
// thread and reads the beat fields through atomics.
class VLSamplerMetronome : public AVAudioUnitSampler {
public:
    static constexpr std::int32_t kMaximumBeats = 32;

    explicit VLSamplerMetronome(std::optional<std::filesystem::path> sound = std::nullopt,
                                std::optional<std::filesystem::path> downBeatSound = std::nullopt);
    ~VLSamplerMetronome() override;

    // Beats per minute. Without a time the change holds from now.
    double tempo() const noexcept;
    void setTempo(double tempo, const std::optional<AVAudioTime>& at = std::nullopt);
    // Tempo and beats per bar at `at`, keeping the position in beats.
    void setTempo(double tempo, std::int32_t beats, const AudioTimeStamp& at);

    std::int32_t beatCount() const noexcept { return beatCount_.load(std::memory_order_relaxed); }
    void setBeatCount(std::int32_t beats, const std::optional<AVAudioTime>& at = std::nullopt);

    // The position in beats within the bar.
    double beatTime(const std::optional<AVAudioTime>& at = std::nullopt) const;
    void setBeatTime(double beats, const std::optional<AVAudioTime>& at = std::nullopt);

    void play(const std::optional<AVAudioTime>& at = std::nullopt);
    void stop();
    bool isPlaying() const;

    const std::optional<std::filesystem::path>& sound() const noexcept { return soundURL_; }
    void setSound(const std::filesystem::path& url);
    const std::optional<std::filesystem::path>& downBeatSound() const noexcept { return downBeatSoundURL_; }
    void setDownBeatSound(const std::filesystem::path& url);

    float beatVolume() const noexcept { return static_cast<float>(beatVolume_.load()) / 255.0f; }
    void setBeatVolume(float volume) noexcept { beatVolume_.store(volumeByte(volume)); }
    float downBeatVolume() const noexcept { return static_cast<float>(downBeatVolume_.load()) / 255.0f; }
    void setDownBeatVolume(float volume) noexcept { downBeatVolume_.store(volumeByte(volume)); }

    // Loads the files that exist as the beat and downbeat zones (a missing one takes the
    // other's file); false, loading nothing, when neither exists.
    bool setPresetWithSound(const std::optional<std::filesystem::path>& sound,
                            const std::optional<std::filesystem::path>& downBeatSound);
    // Makes, loads and deletes the two beeps: 1046.5 Hz for the beats, 523.25 Hz louder for the downbeat.
    void loadDefaultSounds();

    // The tap running the bar (null when the unit's output could not be read).
    const std::shared_ptr<VLTimelineTap>& tap() const noexcept { return tap_; }
    // The sample rate the bar is counted in.
    double sampleRate() const noexcept { return sampleRate_; }

    std::string description() const override { return "VLSamplerMetronome"; }

private:
    static std::uint8_t volumeByte(float volume) noexcept;
    AudioTimeStamp stampAt(const std::optional<AVAudioTime>& at) const;
    void timelineBlock(const AudioTimeStamp* timeStamp, std::uint32_t offset, std::uint32_t frames) noexcept;

    double sampleRate_ = 44100;
    std::atomic<double> beatsPerSample_{0};
    std::atomic<std::int32_t> beatCount_{4};
    std::array<std::atomic<double>, kMaximumBeats> triggers_{};
    std::atomic<bool> hasSound_{false};
    std::optional<std::filesystem::path> soundURL_, downBeatSoundURL_;
    std::atomic<std::uint8_t> beatVolume_{255}, downBeatVolume_{255};
    std::shared_ptr<VLTimelineTap> tap_; // last: gone before the fields its block reads
};
