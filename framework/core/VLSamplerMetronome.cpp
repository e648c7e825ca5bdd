/*
 * Plays a metronome by sending notes to a sampler from a looping timeline. The control side turns
 * tempo and beat count into one trigger per beat, in samples from the start of the bar, and sets
 * the timeline to loop over that bar. On each timeline callback, timelineBlock sends a note-on for
 * the triggers that fall inside the rendered span. The two sides share the triggers, the count,
 * the volumes and the sound flag as atomics. The sounds come from the given files, or from beeps
 * synthesised at construction when neither file exists.
 */
#include "framework/core/VLSamplerMetronome.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "framework/Common/Internals/Presets/AVAudioUnitSampler+PresetLoading.hpp"
#include "framework/Common/Internals/Presets/VLPresetManager.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiounit/MusicDevice.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/HostClock.hpp"
#include "platform/foundation/OSLog.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <system_error>

namespace {

constexpr double kBeepRate = 44100;
constexpr AVAudioFrameCount kBeepFrames = 1719;
// The notes follow the order in which setPresetWithSound lists its files: beat first, down beat
// second.
constexpr std::uint8_t kDownBeatNote = 1, kBeatNote = 0;

const OSLog& metronomeLog() {
    static const OSLog log(kVeloraLogSubsystem, "metronome");
    return log;
}

bool fileExists(const std::optional<std::filesystem::path>& url) {
    // The error-code overload reports a failed lookup as false instead of throwing. A folder does
    // not count as a file.
    std::error_code error;
    return url && std::filesystem::is_regular_file(*url, error);
}

void logIfMissing(const std::optional<std::filesystem::path>& url) {
    // A sound that was not given at all is no error and is not logged.
    if (url && !fileExists(url))
        os_log_with_type(metronomeLog(), OSLogType::error, "File doesn't exist at %s", url->c_str());
}

// A velocity byte of the stored volume byte: 0 to 255 onto 0 to 127.
std::uint8_t velocityOf(std::uint8_t volume) noexcept {
    // Adding 127 before the division rounds to the nearest step: 255 gives 127, 128 gives 64, 2
    // gives 1, while 1 gives 0 and so makes no sound.
    return static_cast<std::uint8_t>((static_cast<unsigned>(volume) * 127u + 127u) / 255u);
}

// One beep: a sine with a short fade-in and a long squared fade-out.
void fillBeep(float* frames, double frequency, double amplitude) {
    for (AVAudioFrameCount n = 0; n < kBeepFrames; ++n) {
        double value = amplitude * std::sin(std::numbers::pi * n * frequency / kBeepRate);
        if (n < 176) value *= n / 176.0;
        // The fade-out spans the 1323 frames from 396 to kBeepFrames (396 + 1323 = 1719), so the
        // beep ends close to zero without a click. Change these numbers together.
        if (n >= 396) {
            const double e = (n - 396.0) / 1323.0;
            value *= (1.0 - e) * (1.0 - e);
        }
        frames[n] = static_cast<float>(value);
    }
}

// A new folder inside the process's own temporary folder, or none.
std::optional<std::filesystem::path> privateFolder() {
    const std::string base = platform::temporaryDirectory();
    if (base.empty()) return std::nullopt;
    std::string pattern = (std::filesystem::path(base) / "metronome-XXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the X characters in place, so the
    // pattern must be a mutable string and holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return std::filesystem::path(pattern);
}

} // namespace

VLSamplerMetronome::VLSamplerMetronome(std::optional<std::filesystem::path> sound,
                                       std::optional<std::filesystem::path> downBeatSound)
    : sampleRate_(outputSampleRate()), soundURL_(std::move(sound)), downBeatSoundURL_(std::move(downBeatSound)) {
    logIfMissing(soundURL_);
    logIfMissing(downBeatSoundURL_);
    // False means that neither file exists; one existing file is enough to keep the beeps out.
    if (!setPresetWithSound(soundURL_, downBeatSoundURL_)) loadDefaultSounds();
    tap_ = VLTimelineTap::initWithAudioUnit(auAudioUnit(), [this](VLTimeline*, const AudioTimeStamp* timeStamp,
                                                                  std::uint32_t offset, std::uint32_t frames,
                                                                  AudioBufferList*) {
        timelineBlock(timeStamp, offset, frames);
    });
    if (tap_) tap_->setPreRender(true);
    // This comes after the tap is made, because setTempo returns without storing anything when
    // there is no tap.
    setTempo(120);
}

VLSamplerMetronome::~VLSamplerMetronome() {
    // The tap goes first, so no render notification reaches the block of a half-destroyed metronome.
    tap_.reset();
}

std::uint8_t VLSamplerMetronome::volumeByte(float volume) noexcept {
    // NaN is caught first, since clamp would let it through and converting it to an integer is
    // undefined. The product is truncated: 0.5 gives 127.
    const float clamped = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(clamped * 255.0f);
}

AudioTimeStamp VLSamplerMetronome::stampAt(const std::optional<AVAudioTime>& at) const {
    if (at) return at->audioTimeStamp();
    AudioTimeStamp now{};
    now.mHostTime = mach_absolute_time();
    // Only the host time is marked valid, so the zero sample time must not be read as a position.
    now.mFlags = kAudioTimeStampHostTimeValid;
    return now;
}

double VLSamplerMetronome::tempo() const noexcept {
    return beatsPerSample_.load(std::memory_order_relaxed) * sampleRate_ * 60.0;
}

void VLSamplerMetronome::setTempo(double tempo, const std::optional<AVAudioTime>& at) {
    setTempo(tempo, beatCount(), stampAt(at));
}

void VLSamplerMetronome::setTempo(double tempo, std::int32_t beats, const AudioTimeStamp& at) {
    // Written as a negation so that NaN is refused too; infinity needs the second test. A refused
    // call leaves the tempo, count and timeline as they were.
    if (!(tempo > 0) || !std::isfinite(tempo)) {
        os_log_with_type(metronomeLog(), OSLogType::error, "Tempo must be > 0, not %g", tempo);
        return;
    }
    // The count also bounds the trigger indices written below.
    if (beats > kMaximumBeats || beats < 1) {
        os_log_with_type(metronomeLog(), OSLogType::error, beats > kMaximumBeats ? "Beats must be <= 32"
                                                                                 : "Beats must be >= 1");
        return;
    }
    if (!tap_) return;
    VLTimeline* timeline = tap_->timeline();
    const double old = beatsPerSample_.load(std::memory_order_relaxed);
    // At 120 beats a minute and 44100 samples a second this is 2/44100 beats per sample. Four
    // beats then make a bar of 88200 samples, with triggers at 0, 22050, 44100 and 66150.
    const double perSample = tempo / 60.0 / sampleRate_;
    const double bar = beats / perSample;
    const double now = VLTimelineTimeAtTime(timeline, &at);
    const double position = now > bar ? now - bar : now;
    // The old rate turns the position into beats and the new rate turns those back into samples.
    // Going from 120 to 60 at 44100, position 22050 is beat 1 and moves to 44100, which is still
    // beat 1. With no earlier rate the timeline goes to 0.
    const double moved = old > 0 ? old * position / perSample : 0.0;
    // The triggers first: the render thread reads no more of them than the count it sees.
    for (std::int32_t i = 0; i < beats; ++i) triggers_[static_cast<std::size_t>(i)].store(i / perSample);
    beatsPerSample_.store(perSample);
    beatCount_.store(beats);
    // A started timeline gets its position and loop in a single call together with the stamp.
    // Otherwise they are set one after the other, and the stamp serves only to read the position
    // above.
    if (VLTimelineIsStarted(timeline)) {
        VLTimelineSetState(timeline, static_cast<std::int64_t>(moved), 0, static_cast<std::uint32_t>(bar), &at);
    } else {
        VLTimelineSetTime(timeline, static_cast<std::int64_t>(moved));
        VLTimelineSetLoop(timeline, 0, bar);
    }
}

void VLSamplerMetronome::setBeatCount(std::int32_t beats, const std::optional<AVAudioTime>& at) {
    // The current tempo is passed back in, so the triggers and the loop are rebuilt for the new
    // count by the same path as a tempo change.
    setTempo(tempo(), beats, stampAt(at));
}

double VLSamplerMetronome::beatTime(const std::optional<AVAudioTime>& at) const {
    if (!tap_) return 0;
    const AudioTimeStamp stamp = stampAt(at);
    // The timeline counts samples: at 120 beats a minute and 44100 samples a second, 33075 samples
    // read as 1.5 beats.
    return VLTimelineTimeAtTime(tap_->timeline(), &stamp) * beatsPerSample_.load(std::memory_order_relaxed);
}

void VLSamplerMetronome::setBeatTime(double beats, const std::optional<AVAudioTime>& at) {
    if (!tap_) return;
    // The inverse of beatTime, cut to a whole sample.
    const auto samples = static_cast<std::int64_t>(beats / beatsPerSample_.load(std::memory_order_relaxed));
    if (at) {
        const AudioTimeStamp stamp = at->audioTimeStamp();
        VLTimelineSetTimeAtTime(tap_->timeline(), samples, &stamp);
    } else {
        VLTimelineSetTime(tap_->timeline(), samples);
    }
}

void VLSamplerMetronome::play(const std::optional<AVAudioTime>& at) {
    if (!tap_) return;
    if (at) {
        const AudioTimeStamp stamp = at->audioTimeStamp();
        VLTimelineStartAtTime(tap_->timeline(), &stamp);
    } else {
        VLTimelineStart(tap_->timeline());
    }
}

void VLSamplerMetronome::stop() {
    if (tap_) VLTimelineStop(tap_->timeline());
}

bool VLSamplerMetronome::isPlaying() const { return tap_ && VLTimelineIsStarted(tap_->timeline()); }

void VLSamplerMetronome::setSound(const std::filesystem::path& url) {
    soundURL_ = url;
    logIfMissing(soundURL_);
    // The result is dropped: if neither file exists, the sound flag goes false and no notes are
    // sent, and the default beeps are not loaded again. With only one file present, both notes use
    // it.
    setPresetWithSound(soundURL_, downBeatSoundURL_);
}

void VLSamplerMetronome::setDownBeatSound(const std::filesystem::path& url) {
    downBeatSoundURL_ = url;
    logIfMissing(downBeatSoundURL_);
    setPresetWithSound(soundURL_, downBeatSoundURL_);
}

bool VLSamplerMetronome::setPresetWithSound(const std::optional<std::filesystem::path>& sound,
                                            const std::optional<std::filesystem::path>& downBeatSound) {
    const bool beat = fileExists(sound);
    const bool downBeat = fileExists(downBeatSound);
    // timelineBlock checks this flag before it sends anything.
    hasSound_.store(beat || downBeat);
    if (!beat && !downBeat) return false;
    const std::filesystem::path beatFile = beat ? *sound : *downBeatSound;
    const std::filesystem::path downBeatFile = downBeat ? *downBeatSound : beatFile;
    // Either file stands in for the other when one is missing, so both notes have a sound.
    setPreset(*this, VLPresetManager::presetWithFilePaths({beatFile.string(), downBeatFile.string()}, true));
    return true;
}

void VLSamplerMetronome::loadDefaultSounds() {
    const auto format = *AVAudioFormat::standardFormat(kBeepRate, 1);
    const AVAudioSettings settings =
        audioSettings(*AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatFloat32, kBeepRate, 1, true));
    auto buffer = AVAudioPCMBuffer::create(format, kBeepFrames);
    const auto folder = privateFolder();
    if (!folder || !buffer) {
        os_log_with_type(metronomeLog(), OSLogType::error, "%s", "No private folder for the metronome's beeps");
        return;
    }
    struct Beep {
        double frequency, amplitude;
        const char* name;
    };
    std::filesystem::path written[2];
    // Index 0 is the down beat and index 1 the other beats, the reverse of the argument order in
    // the setPresetWithSound call below.
    const Beep beeps[2] = {{2093, 1.0, "highBeep.caf"}, {1046.5, 0.75, "lowBeep.caf"}};
    for (int i = 0; i < 2; ++i) {
        fillBeep(buffer->floatChannelData()[0], beeps[i].frequency, beeps[i].amplitude);
        // The write takes as many frames as the buffer's length says, not its capacity.
        buffer->setFrameLength(kBeepFrames);
        const auto url = *folder / beeps[i].name;
        auto file = AVAudioFile::forWriting(url, settings, AVAudioCommonFormat::pcmFormatFloat32, false);
        if (!file) {
            os_log_with_type(metronomeLog(), OSLogType::error, "%s", file.error().description().c_str());
            // The path stays empty after a failure, so the other beep serves for both notes; if
            // both fail, the metronome stays silent.
            continue;
        }
        if (auto done = (*file)->writeFromBuffer(*buffer); !done) {
            os_log_with_type(metronomeLog(), OSLogType::error, "%s", done.error().description().c_str());
            continue;
        }
        written[i] = url;
    }
    // Both files closed, then loaded: the sampler keeps their audio, so the files go at once.
    setPresetWithSound(written[1].empty() ? std::nullopt : std::optional(written[1]),
                       written[0].empty() ? std::nullopt : std::optional(written[0]));
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
}

void VLSamplerMetronome::timelineBlock(const AudioTimeStamp* timeStamp, std::uint32_t offset,
                                       std::uint32_t frames) noexcept {
    // The acquire pairs with the store of the count in setTempo, so the triggers stored before
    // that count are visible here.
    const std::int32_t beats = beatCount_.load(std::memory_order_acquire);
    if (!hasSound_.load(std::memory_order_relaxed) || beats < 1) return;
    const double start = timeStamp->mSampleTime;
    const double end = start + frames;
    for (std::int32_t i = 0; i < std::min(beats, kMaximumBeats); ++i) {
        const double trigger = triggers_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
        // The span is half-open, so a trigger exactly on the boundary between two adjoining spans
        // fires once, in the later one.
        if (trigger < start || trigger >= end) continue;
        const std::uint8_t velocity = velocityOf(i == 0 ? downBeatVolume_.load() : beatVolume_.load());
        if (velocity == 0) continue; // a note-on of velocity 0 would be a note-off
        // 0x90 is a note-on on the first MIDI channel. The last argument places it within the
        // buffer: with a span starting at 22016 and offset 0, the trigger at 22050 sounds at frame
        // 34.
        MusicDeviceMIDIEvent(audioUnit(), 0x90, i == 0 ? kDownBeatNote : kBeatNote, velocity,
                             static_cast<std::uint32_t>(trigger - start + offset));
    }
}
