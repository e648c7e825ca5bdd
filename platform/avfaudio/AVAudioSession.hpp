#pragma once

#include "platform/avfaudio/AVAudioSessionTypes.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NSException.hpp"

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Name of the notification the session posts on the default notification centre when
// its route changes; user info "AVAudioSessionRouteChangeReasonKey" holds the reason.
inline constexpr const char* AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr const char* AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline constexpr const char* AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";

// The process's audio session: category, mode and options, preferred sample rate and
// IO buffer duration, activation, the current route and the available inputs.
//
// The session holds state only; the audio engine reads the preferred rate and buffer
// duration when it opens the device and reports what the device runs at through
// `setHardwareSampleRate` and `setHardwareIOBufferDuration`. Every call that changes
// the session is recorded, and any such call can be made to fail with an error or
// to raise an exception (`failCalls`, `raiseOnCalls`), for tests. A failing call
// changes nothing. All methods may be called from any thread except the render thread.
class AVAudioSession {
public:
    // The calls that change the session.
    enum class Call {
        setCategory,
        setActive,
        setPreferredSampleRate,
        setPreferredIOBufferDuration,
        setAllowHapticsAndSystemSoundsDuringRecording,
        setPreferredInput,
        setInputDataSource,
    };

    // One recorded call: which call and its arguments as text.
    struct CallRecord {
        Call call;
        std::string arguments;
        bool succeeded = true;
        bool operator==(const CallRecord&) const = default;
    };

    // The error code of session errors that `failCalls` does not specify.
    static constexpr std::int64_t kErrorCodeCannotStartPlaying = 561015905;

    // The shared session of the process, created on first use.
    static std::shared_ptr<AVAudioSession> sharedInstance();

    // A separate session (tests and hosts that keep their own).
    AVAudioSession();

    // --- category and mode
    std::expected<void, Error> setCategory(const AVAudioSessionCategory& category, const AVAudioSessionMode& mode,
                                           AVAudioSessionCategoryOptions options);
    std::expected<void, Error> setCategory(const AVAudioSessionCategory& category,
                                           AVAudioSessionCategoryOptions options);
    AVAudioSessionCategory category() const;
    AVAudioSessionMode mode() const;
    AVAudioSessionCategoryOptions categoryOptions() const;

    // --- activation
    std::expected<void, Error> setActive(bool active, AVAudioSessionSetActiveOptions options = {});
    bool isActive() const;

    // --- sample rate and buffer duration
    std::expected<void, Error> setPreferredSampleRate(double sampleRate);
    // The preferred rate; 0 until one is set.
    double preferredSampleRate() const;
    // The rate the device runs at: as reported by the engine, else the preferred rate, else 44100.
    double sampleRate() const;

    std::expected<void, Error> setPreferredIOBufferDuration(double seconds);
    // The preferred duration; 0 until one is set.
    double preferredIOBufferDuration() const;
    // The duration the device runs at: as reported by the engine, else the preferred one,
    // else 1024 frames at 44100 Hz.
    double ioBufferDuration() const;

    // While the device's period is set elsewhere (a JACK server's), every preferred buffer
    // duration other than the device's own is refused with an error naming `reason`; none
    // accepts them again. The engine sets it when it opens such a device.
    void setIOBufferDurationFixed(std::optional<std::string> reason);

    // Reports what the opened device runs at (the engine calls these; 0 clears).
    void setHardwareSampleRate(double sampleRate);
    void setHardwareIOBufferDuration(double seconds);

    // --- haptics
    std::expected<void, Error> setAllowHapticsAndSystemSoundsDuringRecording(bool allow);
    bool allowHapticsAndSystemSoundsDuringRecording() const;

    // --- route and inputs
    AVAudioSessionRouteDescription currentRoute() const;
    // Absent when the session reports no list.
    std::optional<std::vector<AVAudioSessionPortDescription>> availableInputs() const;
    std::optional<AVAudioSessionPortDescription> preferredInput() const;
    // Makes `port` (matched by UID among the available inputs) the preferred input; none clears it.
    std::expected<void, Error> setPreferredInput(const std::optional<AVAudioSessionPortDescription>& port);
    // Selects a data source of the current input port (matched by id or name); none clears it.
    std::expected<void, Error> setInputDataSource(
        const std::optional<AVAudioSessionDataSourceDescription>& dataSource);
    std::optional<AVAudioSessionDataSourceDescription> inputDataSource() const;

    // Replaces the route and posts `AVAudioSessionRouteChangeNotification` with `reason`
    // on the default notification centre (on the calling thread).
    void setRoute(AVAudioSessionRouteDescription route,
                  AVAudioSessionRouteChangeReason reason = AVAudioSessionRouteChangeReason::unknown);
    // Replaces the available inputs (none: the session reports no list).
    void setAvailableInputs(std::optional<std::vector<AVAudioSessionPortDescription>> inputs);

    // --- recording and failure injection (tests)
    std::vector<CallRecord> calls() const;
    // The recorded calls of one kind.
    std::vector<CallRecord> calls(Call call) const;
    void clearCalls();
    // Every later `call` fails with `error` (changing nothing) until cleared.
    void failCalls(Call call, Error error);
    // Every later `call` raises `exception` (changing nothing) until cleared.
    void raiseOnCalls(Call call, NSException exception);
    void clearFailure(Call call);
    void clearFailures();
    // Back to the state of a new session: no category set, inactive, nothing preferred,
    // the default route, no recorded calls and no failures.
    void reset();

    // The call's name, e.g. "setCategory".
    static const char* callName(Call call) noexcept;

private:
    struct Failure {
        std::optional<Error> error;
        std::optional<NSException> exception;
    };

    // Records the call; throws or returns the injected failure. Lock held by caller.
    std::expected<void, Error> enter(Call call, std::string arguments);
    // Marks the recorded call failed and returns `error` for it. Lock held by caller.
    std::unexpected<Error> refuseLocked(Error error);
    // Records the call and keeps `value` in `preferred` when it is finite and positive;
    // `what` names the value in the error otherwise. Takes the lock.
    std::expected<void, Error> setPreferred(Call call, double value, const char* what, double& preferred);

    mutable std::mutex mutex_;
    AVAudioSessionCategory category_;
    AVAudioSessionMode mode_;
    AVAudioSessionCategoryOptions options_;
    bool active_ = false;
    double preferredSampleRate_ = 0;
    double preferredIOBufferDuration_ = 0;
    std::optional<std::string> fixedDurationReason_;
    double hardwareSampleRate_ = 0;
    double hardwareIOBufferDuration_ = 0;
    bool allowHaptics_ = false;
    AVAudioSessionRouteDescription route_;
    std::optional<std::vector<AVAudioSessionPortDescription>> availableInputs_;
    std::optional<AVAudioSessionPortDescription> preferredInput_;
    std::vector<CallRecord> calls_;
    std::map<Call, Failure> failures_;
};
