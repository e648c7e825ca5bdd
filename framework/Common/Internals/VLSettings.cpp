/*
 * Holds the process-wide settings in two function-local stores: a set of atomics for the plain
 * values, and one optional audio format behind a mutex. Getters read these stores directly.
 * Setters write them, and those for the format and the haptics permission then pass the value on
 * to the audio session, where a refusal is only logged and the stored value stays. Sample rate and
 * channel count have no storage of their own; they are read from the format and changed by
 * replacing it.
 */
#include "framework/Common/Internals/VLSettings.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLTry.hpp"
#include "platform/foundation/FloatText.hpp"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

constexpr double kDefaultSampleRate = 44100.0;
constexpr AVAudioChannelCount kDefaultChannelCount = 2;

// The initializers here are the only statement of the defaults: `restoreDefaults` builds a fresh
// instance and copies it field by field. A field added here needs a line there too, or it keeps
// its value across a restore.
struct Switches {
    // A raw value, not a sample count: 10 means 2^10 = 1024 samples, about 23 ms at 44100 Hz.
    std::atomic<int> bufferLength{10};
    std::atomic<int> recordingBufferLength{10};
    std::atomic<double> rampDuration{0.0002};
    std::atomic<bool> audioInputEnabled{false};
    std::atomic<bool> notificationsEnabled{false};
    std::atomic<bool> fixTruncatedRecordings{false};
    std::atomic<bool> enableLogging{true};
    std::atomic<bool> allowHaptics{false};
    std::atomic<bool> disableCategoryManagement{false};
    std::atomic<bool> disableDeactivationOnStop{false};
    std::atomic<bool> enableRouteChangeHandling{true};
    std::atomic<bool> enableCategoryChangeHandling{true};
    std::atomic<bool> playbackWhileMuted{false};
    std::atomic<bool> mixWithOthers{true};
    std::atomic<bool> defaultToSpeaker{false};
    std::atomic<bool> useBluetooth{false};
    std::atomic<bool> allowAirPlay{false};
    std::atomic<std::uint64_t> bluetoothOptions{0};
    std::atomic<bool> enableEchoCancellation{false};
};

// Created on first call, which the language makes thread-safe, so settings can be used even from
// the initializers of other static objects.
Switches& switches() {
    static Switches values;
    return values;
}

std::mutex& formatMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch this only with `formatMutex` held. It is empty until the first read or assignment, and
// again after `restoreDefaults`.
std::optional<AVAudioFormat>& storedFormat() {
    static std::optional<AVAudioFormat> format;
    return format;
}

// A standard format, or the empty format when the platform cannot make one.
AVAudioFormat makeFormat(double sampleRate, AVAudioChannelCount channels) {
    return AVAudioFormat::standardFormat(sampleRate, channels).value_or(AVAudioFormat());
}

} // namespace

// --- enumerations

double VLSettings::BufferLength::duration() const { return samplesCount() / VLSettings::sampleRate(); }

const AVAudioSessionCategory& VLSettings::avCategory(SessionCategory category) noexcept {
    switch (category) {
    case SessionCategory::ambient: return AVAudioSessionCategoryAmbient;
    case SessionCategory::soloAmbient:
    case SessionCategory::soloAmbientAlias: return AVAudioSessionCategorySoloAmbient;
    case SessionCategory::playback: return AVAudioSessionCategoryPlayback;
    case SessionCategory::record: return AVAudioSessionCategoryRecord;
    case SessionCategory::playAndRecord: return AVAudioSessionCategoryPlayAndRecord;
    case SessionCategory::multiRoute: return AVAudioSessionCategoryMultiRoute;
    }
    // Reached only by a value cast from an integer that matches no case; the switch has no
    // default, so a compiler can warn when a new case is left out.
    return AVAudioSessionCategoryAmbient;
}

std::string VLSettings::description(SessionCategory category) { return avCategory(category); }

// --- audio format

const AVAudioFormat& VLSettings::defaultAudioFormat() {
    static const AVAudioFormat format = makeFormat(kDefaultSampleRate, kDefaultChannelCount);
    return format;
}

// Fills the store on first use and returns a copy made while the lock is held, so the caller's
// format is unaffected by a later `setAudioFormat`.
AVAudioFormat VLSettings::audioFormat() {
    std::lock_guard lock(formatMutex());
    if (!storedFormat()) storedFormat() = defaultAudioFormat();
    return *storedFormat();
}

void VLSettings::setAudioFormat(const AVAudioFormat& format) {
    {
        // The inner block releases the lock before the session is called. The mutex is not
        // recursive, so if that call led back to `audioFormat()` on this thread while the lock was
        // held, it would deadlock; other readers would also wait for the session.
        std::lock_guard lock(formatMutex());
        storedFormat() = format;
    }
    audioFormatChanged(format);
}

void VLSettings::audioFormatChanged(const AVAudioFormat& format) {
    // A raised exception is caught too, so that a setter never throws.
    auto result = VLTry([&] { return session()->setPreferredSampleRate(format.sampleRate()); });
    // The new format is already stored at this point, so a refused rate changes nothing here: the
    // framework goes on with the format it was given.
    if (!result) {
        VLLogTo(VLLogCategory::settings(), OSLogType::error, "Could not set preferred sample rate to",
                format.sampleRate(), result.error().localizedDescription());
    }
}

double VLSettings::sampleRate() { return audioFormat().sampleRate(); }

// With 44100 Hz and 2 channels stored, setting 48000 stores a standard format of 48000 Hz and 2
// channels. The count is read and the format written under separate locks, so two setters running
// at once could undo each other; keep them on the control thread.
void VLSettings::setSampleRate(double sampleRate) { setAudioFormat(makeFormat(sampleRate, channelCount())); }

AVAudioChannelCount VLSettings::channelCount() { return audioFormat().channelCount(); }

void VLSettings::setChannelCount(AVAudioChannelCount channelCount) {
    setAudioFormat(makeFormat(sampleRate(), channelCount));
}

// --- lengths and durations

VLSettings::BufferLength VLSettings::bufferLength() {
    // The unchecked dereference relies on the store holding only 5 to 12: the default is 10, and
    // the setter accepts a `BufferLength`, which `fromRawValue` makes only within that range.
    return *BufferLength::fromRawValue(switches().bufferLength.load());
}

void VLSettings::setBufferLength(BufferLength length) { switches().bufferLength = length.rawValue(); }

VLSettings::BufferLength VLSettings::recordingBufferLength() {
    return *BufferLength::fromRawValue(switches().recordingBufferLength.load());
}

void VLSettings::setRecordingBufferLength(BufferLength length) {
    switches().recordingBufferLength = length.rawValue();
}

double VLSettings::rampDuration() { return switches().rampDuration; }
void VLSettings::setRampDuration(double seconds) { switches().rampDuration = seconds; }

// --- switches

bool VLSettings::audioInputEnabled() { return switches().audioInputEnabled; }
void VLSettings::setAudioInputEnabled(bool value) { switches().audioInputEnabled = value; }
bool VLSettings::notificationsEnabled() { return switches().notificationsEnabled; }
void VLSettings::setNotificationsEnabled(bool value) { switches().notificationsEnabled = value; }
bool VLSettings::fixTruncatedRecordings() { return switches().fixTruncatedRecordings; }
void VLSettings::setFixTruncatedRecordings(bool value) { switches().fixTruncatedRecordings = value; }
// Relaxed order is enough because the flag stands alone: no other data is published through it.
bool VLSettings::enableLogging() noexcept { return switches().enableLogging.load(std::memory_order_relaxed); }
void VLSettings::setEnableLogging(bool value) { switches().enableLogging = value; }

bool VLSettings::allowHapticsAndSystemSoundsDuringRecording() { return switches().allowHaptics; }

void VLSettings::setAllowHapticsAndSystemSoundsDuringRecording(bool value) {
    // Stored before the session is asked, so the getter reports the requested value even when the
    // session refuses it.
    switches().allowHaptics = value;
    auto result = VLTry([&] { return session()->setAllowHapticsAndSystemSoundsDuringRecording(value); });
    if (!result) {
        VLLogTo(VLLogCategory::settings(), OSLogType::error, "Could not set allow haptics to", value,
                result.error().localizedDescription());
    }
}

bool VLSettings::disableAVAudioSessionCategoryManagement() { return switches().disableCategoryManagement; }
void VLSettings::setDisableAVAudioSessionCategoryManagement(bool value) {
    switches().disableCategoryManagement = value;
}
bool VLSettings::disableAudioSessionDeactivationOnStop() { return switches().disableDeactivationOnStop; }
void VLSettings::setDisableAudioSessionDeactivationOnStop(bool value) {
    switches().disableDeactivationOnStop = value;
}
bool VLSettings::enableRouteChangeHandling() { return switches().enableRouteChangeHandling; }
void VLSettings::setEnableRouteChangeHandling(bool value) { switches().enableRouteChangeHandling = value; }
bool VLSettings::enableCategoryChangeHandling() { return switches().enableCategoryChangeHandling; }
void VLSettings::setEnableCategoryChangeHandling(bool value) { switches().enableCategoryChangeHandling = value; }
bool VLSettings::playbackWhileMuted() { return switches().playbackWhileMuted; }
void VLSettings::setPlaybackWhileMuted(bool value) { switches().playbackWhileMuted = value; }
bool VLSettings::mixWithOthers() { return switches().mixWithOthers; }
void VLSettings::setMixWithOthers(bool value) { switches().mixWithOthers = value; }
bool VLSettings::defaultToSpeaker() { return switches().defaultToSpeaker; }
void VLSettings::setDefaultToSpeaker(bool value) { switches().defaultToSpeaker = value; }
bool VLSettings::useBluetooth() { return switches().useBluetooth; }
void VLSettings::setUseBluetooth(bool value) { switches().useBluetooth = value; }
bool VLSettings::allowAirPlay() { return switches().allowAirPlay; }
void VLSettings::setAllowAirPlay(bool value) { switches().allowAirPlay = value; }
// The option set is kept as its raw bits so that it fits a lock-free style atomic integer, and is
// wrapped again on each read.
AVAudioSessionCategoryOptions VLSettings::bluetoothOptions() { return {switches().bluetoothOptions.load()}; }
void VLSettings::setBluetoothOptions(AVAudioSessionCategoryOptions options) {
    switches().bluetoothOptions = options.rawValue;
}
bool VLSettings::enableEchoCancellation() { return switches().enableEchoCancellation; }
void VLSettings::setEnableEchoCancellation(bool value) { switches().enableEchoCancellation = value; }

// A missing dictionary, a missing key or a value that is not an array all count as no background
// audio.
bool VLSettings::declaresBackgroundAudio(const std::optional<PropertyListDictionary>& infoDictionary) {
    if (!infoDictionary) return false;
    auto it = infoDictionary->find("UIBackgroundModes");
    if (it == infoDictionary->end()) return false;
    const PropertyListArray* modes = it->second.array();
    if (!modes) return false;
    // The whole array is checked before any entry is compared, which makes the dereference in the
    // second loop valid. A list holding "audio" and a number therefore gives false, although
    // "audio" is in it.
    for (const auto& mode : *modes) {
        if (!mode.string()) return false; // a list of strings only
    }
    for (const auto& mode : *modes) {
        if (*mode.string() == "audio") return true;
    }
    return false;
}

bool VLSettings::appSupportsBackgroundAudio() {
    // The result is fixed at the first call.
    static const bool supports = declaresBackgroundAudio(Bundle::main().infoDictionary());
    return supports;
}

// Writes the stores directly instead of going through the setters, so the session is not called
// and keeps the preferred rate and haptics permission it last accepted. The fields are reset one
// after another; a thread reading meanwhile can see a mix of old and default values.
void VLSettings::restoreDefaults() {
    Switches& s = switches();
    const Switches defaults;
    s.bufferLength = defaults.bufferLength.load();
    s.recordingBufferLength = defaults.recordingBufferLength.load();
    s.rampDuration = defaults.rampDuration.load();
    s.audioInputEnabled = defaults.audioInputEnabled.load();
    s.notificationsEnabled = defaults.notificationsEnabled.load();
    s.fixTruncatedRecordings = defaults.fixTruncatedRecordings.load();
    s.enableLogging = defaults.enableLogging.load();
    s.allowHaptics = defaults.allowHaptics.load();
    s.disableCategoryManagement = defaults.disableCategoryManagement.load();
    s.disableDeactivationOnStop = defaults.disableDeactivationOnStop.load();
    s.enableRouteChangeHandling = defaults.enableRouteChangeHandling.load();
    s.enableCategoryChangeHandling = defaults.enableCategoryChangeHandling.load();
    s.playbackWhileMuted = defaults.playbackWhileMuted.load();
    s.mixWithOthers = defaults.mixWithOthers.load();
    s.defaultToSpeaker = defaults.defaultToSpeaker.load();
    s.useBluetooth = defaults.useBluetooth.load();
    s.allowAirPlay = defaults.allowAirPlay.load();
    s.bluetoothOptions = defaults.bluetoothOptions.load();
    s.enableEchoCancellation = defaults.enableEchoCancellation.load();
    // Emptying the store is enough: the next `audioFormat()` fills it from `defaultAudioFormat()`.
    std::lock_guard lock(formatMutex());
    storedFormat().reset();
}
