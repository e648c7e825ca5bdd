#pragma once

#include "framework/Common/Internals/VLRampType.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/avfaudio/AVAudioSessionTypes.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The framework's process-wide audio configuration: the audio format every
// connection is made with, the processing block length, the default ramp duration,
// the switches that shape the audio session and the engine facade's behaviour, and
// the logging switch. Only class-level members; nothing is persisted.
//
// Threads: settings are assigned on the control thread before the engine starts;
// any thread may read them (plain values are atomics, the format is guarded).
// The session calls made by setters run synchronously on the calling thread.
class VLSettings {
public:
    // The processing block length: raw value r means 2^r samples (r from 5 to 12).
    class BufferLength {
    public:
        static const BufferLength samples32, samples64, samples128, samples256, samples512, samples1024,
            samples2048, samples4096;

        // The case with this raw value; none outside 5...12.
        static constexpr std::optional<BufferLength> fromRawValue(int rawValue) noexcept {
            if (rawValue < 5 || rawValue > 12) return std::nullopt;
            return BufferLength(rawValue);
        }

        constexpr int rawValue() const noexcept { return rawValue_; }
        // 2 to the power of the raw value.
        constexpr std::uint32_t samplesCount() const noexcept { return 1u << rawValue_; }
        // samplesCount divided by the sample rate of the current audio format, in seconds.
        double duration() const;

        constexpr auto operator<=>(const BufferLength&) const = default;

    private:
        constexpr explicit BufferLength(int rawValue) noexcept : rawValue_(rawValue) {}
        int rawValue_;
    };

    // The curve of a parameter ramp (see VLRampType.hpp).
    using RampType = VLRampType;

    // The ramp type with this raw value; none outside 0...3.
    static constexpr std::optional<RampType> rampTypeFromRawValue(int rawValue) noexcept {
        return vlRampTypeFromRawValue(rawValue);
    }

    // The ramp's progress curve at elapsed fraction x (0...1) for a rising or falling ramp:
    // the value is start + (end - start) * rampCurve(...). Render-thread safe.
    static double rampCurve(RampType type, double x, bool rising) noexcept { return vlRampCurve(type, x, rising); }

    // The session category the framework asks for.
    enum class SessionCategory : int {
        ambient = 0,
        soloAmbient = 1,
        playback = 2,
        record = 3,
        playAndRecord = 4,
        soloAmbientAlias = 5,
        multiRoute = 6,
    };

    // The category with this raw value; none outside 0...6.
    static constexpr std::optional<SessionCategory> sessionCategoryFromRawValue(int rawValue) noexcept {
        if (rawValue < 0 || rawValue > 6) return std::nullopt;
        return static_cast<SessionCategory>(rawValue);
    }

    // The platform category of a case (raw values 1 and 5 share solo-ambient).
    static const AVAudioSessionCategory& avCategory(SessionCategory category) noexcept;

    // The platform category's identifier string.
    static std::string description(SessionCategory category);

    // --- audio format

    // The rate of `audioFormat`. Setting it replaces `audioFormat` with a standard format
    // of the new rate and the current channel count. Control thread (setter).
    static double sampleRate();
    static void setSampleRate(double sampleRate);

    // The channel count of `audioFormat`. Setting it replaces `audioFormat` likewise.
    static AVAudioChannelCount channelCount();
    static void setChannelCount(AVAudioChannelCount channelCount);

    // The format nodes are connected with; starts as a copy of `defaultAudioFormat`.
    // Every assignment asks the session for the format's rate as preferred rate; a
    // refusal is logged and the format stays. Any thread (getter), control thread (setter).
    static AVAudioFormat audioFormat();
    static void setAudioFormat(const AVAudioFormat& format);

    // The standard format at 44100 Hz with 2 channels, created once.
    static const AVAudioFormat& defaultAudioFormat();

    // --- lengths and durations
    static BufferLength bufferLength();
    static void setBufferLength(BufferLength length);
    static BufferLength recordingBufferLength();
    static void setRecordingBufferLength(BufferLength length);
    // Seconds every node takes at construction as its parameter ramp duration.
    static double rampDuration();
    static void setRampDuration(double seconds);

    // --- switches (getter any thread, setter control thread)
    static bool audioInputEnabled();
    static void setAudioInputEnabled(bool value);
    static bool notificationsEnabled();
    static void setNotificationsEnabled(bool value);
    static bool fixTruncatedRecordings();
    static void setFixTruncatedRecordings(bool value);
    static bool enableLogging() noexcept;
    static void setEnableLogging(bool value);
    // Applied to the session at once on every assignment (a refusal is logged).
    static bool allowHapticsAndSystemSoundsDuringRecording();
    static void setAllowHapticsAndSystemSoundsDuringRecording(bool value);
    static bool disableAVAudioSessionCategoryManagement();
    static void setDisableAVAudioSessionCategoryManagement(bool value);
    static bool disableAudioSessionDeactivationOnStop();
    static void setDisableAudioSessionDeactivationOnStop(bool value);
    static bool enableRouteChangeHandling();
    static void setEnableRouteChangeHandling(bool value);
    static bool enableCategoryChangeHandling();
    static void setEnableCategoryChangeHandling(bool value);
    static bool playbackWhileMuted();
    static void setPlaybackWhileMuted(bool value);
    static bool mixWithOthers();
    static void setMixWithOthers(bool value);
    static bool defaultToSpeaker();
    static void setDefaultToSpeaker(bool value);
    static bool useBluetooth();
    static void setUseBluetooth(bool value);
    static bool allowAirPlay();
    static void setAllowAirPlay(bool value);
    static AVAudioSessionCategoryOptions bluetoothOptions();
    static void setBluetoothOptions(AVAudioSessionCategoryOptions options);
    // Stored only.
    static bool enableEchoCancellation();
    static void setEnableEchoCancellation(bool value);

    // Whether the main bundle's info dictionary lists "audio" among "UIBackgroundModes";
    // evaluated once, on first use. Any thread.
    static bool appSupportsBackgroundAudio();
    // The rule `appSupportsBackgroundAudio` applies, for a given info dictionary.
    static bool declaresBackgroundAudio(const std::optional<PropertyListDictionary>& infoDictionary);

    // --- audio session

    // The shared audio session, fetched once.
    static std::shared_ptr<AVAudioSession> session();

    // Reading gives the session's current IO buffer duration; assigning asks the session
    // for it as preferred duration (a refusal is logged). Control thread.
    static double ioBufferDuration();
    static void setIOBufferDuration(double seconds);

    // True when an output of the current route is headphones, Bluetooth HFP or A2DP.
    static bool headPhonesPlugged();

    // play-and-record with input, playback when playing while muted, otherwise ambient.
    static SessionCategory computedSessionCategory();
    // The category options the settings call for.
    static AVAudioSessionCategoryOptions computedSessionOptions();

    // Sets category (mode default) and options, the haptics permission, the preferred IO
    // buffer duration and activates the session, stopping at the first failing step with
    // its error; does nothing while session management is disabled. Control thread.
    static std::expected<void, Error> setSession(SessionCategory category, AVAudioSessionCategoryOptions options);
    static std::expected<void, Error> setSession(SessionCategory category, std::uint64_t options);

    // Puts every setting back to its default and forgets the created format (tests).
    static void restoreDefaults();

private:
    static void audioFormatChanged(const AVAudioFormat& format);
};

inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples32{5};
inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples64{6};
inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples128{7};
inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples256{8};
inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples512{9};
inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples1024{10};
inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples2048{11};
inline constexpr VLSettings::BufferLength VLSettings::BufferLength::samples4096{12};

template <>
struct std::hash<VLSettings::BufferLength> {
    std::size_t operator()(const VLSettings::BufferLength& length) const noexcept {
        return std::hash<int>()(length.rawValue());
    }
};
