/*
 * Keeps the audio session's settings in memory and answers from them. A setter that can be refused
 * passes through enter under the lock, which logs the call and applies a planned failure before
 * any setting changes; a value refused after that is marked as failed in the same record. The rate
 * and buffer duration come from the reported hardware values first, then from the preference, then
 * from a fallback. Tests of refusal are set up with failCalls and raiseOnCalls, and the log is
 * read through calls.
 */
#include "platform/avfaudio/AVAudioSession.hpp"

#include "platform/foundation/FloatText.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <cmath>
#include <utility>

namespace {

// These answer until a hardware or preferred value is known. 1024 frames at 44100 Hz last about
// 23.2 ms.
constexpr double kFallbackSampleRate = 44100.0;
constexpr double kFallbackIOBufferDuration = 1024.0 / 44100.0;

// The route starts without an input, so setInputDataSource is refused until setRoute or
// setPreferredInput gives it one.
AVAudioSessionRouteDescription defaultRoute() {
    AVAudioSessionRouteDescription route;
    route.outputs.push_back({AVAudioSessionPortBuiltInSpeaker, "Speaker", "Speaker", std::nullopt, std::nullopt, 2});
    return route;
}

Error sessionError(const std::string& what) {
    return Error::withDescription("NSOSStatusErrorDomain", AVAudioSession::kErrorCodeCannotStartPlaying,
                                  "The audio session refused " + what);
}

} // namespace

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
    // Never destroyed: engines kept by other objects of static duration (the manager's) stop
    // at the process's exit and reach the session then, whatever order exit takes.
    static const auto* const session = new std::shared_ptr<AVAudioSession>(std::make_shared<AVAudioSession>());
    return *session;
}

AVAudioSession::AVAudioSession() { reset(); }

// Without a default case a compiler can warn when a new Call has no name here; a value outside the
// enumeration gives the last line's text.
const char* AVAudioSession::callName(Call call) noexcept {
    switch (call) {
    case Call::setCategory: return "setCategory";
    case Call::setActive: return "setActive";
    case Call::setPreferredSampleRate: return "setPreferredSampleRate";
    case Call::setPreferredIOBufferDuration: return "setPreferredIOBufferDuration";
    case Call::setAllowHapticsAndSystemSoundsDuringRecording: return "setAllowHapticsAndSystemSoundsDuringRecording";
    case Call::setPreferredInput: return "setPreferredInput";
    case Call::setInputDataSource: return "setInputDataSource";
    }
    return "unknown";
}

// Logs the call and decides whether it may go on. The caller must hold mutex_ and return an error
// before it changes any setting. A planned exception is thrown, a planned error returned. The plan
// stays in place, so later calls of the same kind fail too until it is cleared.
std::expected<void, Error> AVAudioSession::enter(Call call, std::string arguments) {
    auto it = failures_.find(call);
    const bool fails = it != failures_.end();
    // The record is added before an exception can leave, so a call that throws is logged as failed
    // too.
    calls_.push_back({call, std::move(arguments), !fails});
    if (!fails) return {};
    if (it->second.exception) throw *it->second.exception;
    return std::unexpected(it->second.error ? *it->second.error : sessionError(callName(call)));
}

std::expected<void, Error> AVAudioSession::setCategory(const AVAudioSessionCategory& category,
                                                       const AVAudioSessionMode& mode,
                                                       AVAudioSessionCategoryOptions options) {
    std::lock_guard lock(mutex_);
    auto entered = enter(Call::setCategory, category + " " + mode + " " + std::to_string(options.rawValue));
    if (!entered) return entered;
    category_ = category;
    mode_ = mode;
    options_ = options;
    return {};
}

std::expected<void, Error> AVAudioSession::setCategory(const AVAudioSessionCategory& category,
                                                       AVAudioSessionCategoryOptions options) {
    // No lock is taken here, because the full overload takes it and logs the call once.
    return setCategory(category, AVAudioSessionModeDefault, options);
}

AVAudioSessionCategory AVAudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

AVAudioSessionMode AVAudioSession::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

AVAudioSessionCategoryOptions AVAudioSession::categoryOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

std::expected<void, Error> AVAudioSession::setActive(bool active, AVAudioSessionSetActiveOptions options) {
    std::lock_guard lock(mutex_);
    auto entered = enter(Call::setActive, std::string(active ? "true " : "false ") + std::to_string(options.rawValue));
    if (!entered) return entered;
    active_ = active;
    return {};
}

bool AVAudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

// Turns the call that enter has just accepted into a failed one. It rewrites the newest record, so
// the lock must have been held since that enter, or another thread's call could stand there.
std::unexpected<Error> AVAudioSession::refuseLocked(Error error) {
    calls_.back().succeeded = false;
    return std::unexpected(std::move(error));
}

// Shared by the sample rate and the buffer duration; the last parameter refers to the member to
// change, which is written under the lock.
std::expected<void, Error> AVAudioSession::setPreferred(Call call, double value, const char* what,
                                                         double& preferred) {
    std::lock_guard lock(mutex_);
    auto entered = enter(call, platform::describeDouble(value));
    if (!entered) return entered;
    // The check follows enter, so a zero, negative, infinite or NaN value is still logged, and the
    // old preference stays.
    if (!std::isfinite(value) || value <= 0)
        return refuseLocked(sessionError(std::string(what) + " " + platform::describeDouble(value)));
    preferred = value;
    return {};
}

std::expected<void, Error> AVAudioSession::setPreferredSampleRate(double sampleRate) {
    return setPreferred(Call::setPreferredSampleRate, sampleRate, "the sample rate", preferredSampleRate_);
}

double AVAudioSession::preferredSampleRate() const {
    std::lock_guard lock(mutex_);
    return preferredSampleRate_;
}

double AVAudioSession::sampleRate() const {
    std::lock_guard lock(mutex_);
    // Zero stands for a value not known, so hardware at 48000 with a preference of 44100 answers
    // 48000.
    if (hardwareSampleRate_ > 0) return hardwareSampleRate_;
    if (preferredSampleRate_ > 0) return preferredSampleRate_;
    return kFallbackSampleRate;
}

// While a reason is set, the device's own period is the only duration accepted; passing no value
// lifts the restriction.
void AVAudioSession::setIOBufferDurationFixed(std::optional<std::string> reason) {
    std::lock_guard lock(mutex_);
    fixedDurationReason_ = std::move(reason);
}

std::expected<void, Error> AVAudioSession::setPreferredIOBufferDuration(double seconds) {
    {
        std::lock_guard lock(mutex_);
        // Asking for the period the device already runs at changes nothing, so it is taken:
        // its frame count at the device's rate, or at the fallback rate the settings count
        // buffer lengths in.
        const double periodFrames = std::round(hardwareIOBufferDuration_ * hardwareSampleRate_);
        const bool isTheDevicesOwn = hardwareSampleRate_ > 0 && periodFrames > 0 &&
                                     (std::round(seconds * hardwareSampleRate_) == periodFrames ||
                                      std::round(seconds * kFallbackSampleRate) == periodFrames);
        if (fixedDurationReason_ && !isTheDevicesOwn) {
            // This path does not reach setPreferred, so it logs the call itself. A planned failure
            // takes precedence over the fixed reason.
            auto entered = enter(Call::setPreferredIOBufferDuration, platform::describeDouble(seconds));
            if (!entered) return entered;
            return refuseLocked(sessionError("the IO buffer duration is fixed: " + *fixedDurationReason_));
        }
    }
    // The block above has released the lock, which setPreferred takes for itself.
    return setPreferred(Call::setPreferredIOBufferDuration, seconds, "the IO buffer duration",
                        preferredIOBufferDuration_);
}

double AVAudioSession::preferredIOBufferDuration() const {
    std::lock_guard lock(mutex_);
    return preferredIOBufferDuration_;
}

double AVAudioSession::ioBufferDuration() const {
    std::lock_guard lock(mutex_);
    if (hardwareIOBufferDuration_ > 0) return hardwareIOBufferDuration_;
    if (preferredIOBufferDuration_ > 0) return preferredIOBufferDuration_;
    return kFallbackIOBufferDuration;
}

void AVAudioSession::setHardwareSampleRate(double sampleRate) {
    std::lock_guard lock(mutex_);
    // An unusable rate is stored as 0, and then no requested duration can count as the device's
    // own.
    hardwareSampleRate_ = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 0;
}

void AVAudioSession::setHardwareIOBufferDuration(double seconds) {
    std::lock_guard lock(mutex_);
    hardwareIOBufferDuration_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

std::expected<void, Error> AVAudioSession::setAllowHapticsAndSystemSoundsDuringRecording(bool allow) {
    std::lock_guard lock(mutex_);
    auto entered = enter(Call::setAllowHapticsAndSystemSoundsDuringRecording, allow ? "true" : "false");
    if (!entered) return entered;
    allowHaptics_ = allow;
    return {};
}

bool AVAudioSession::allowHapticsAndSystemSoundsDuringRecording() const {
    std::lock_guard lock(mutex_);
    return allowHaptics_;
}

AVAudioSessionRouteDescription AVAudioSession::currentRoute() const {
    std::lock_guard lock(mutex_);
    return route_;
}

std::optional<std::vector<AVAudioSessionPortDescription>> AVAudioSession::availableInputs() const {
    std::lock_guard lock(mutex_);
    return availableInputs_;
}

std::optional<AVAudioSessionPortDescription> AVAudioSession::preferredInput() const {
    std::lock_guard lock(mutex_);
    return preferredInput_;
}

std::expected<void, Error> AVAudioSession::setPreferredInput(const std::optional<AVAudioSessionPortDescription>& port) {
    std::lock_guard lock(mutex_);
    auto entered = enter(Call::setPreferredInput, port ? port->UID : std::string("nil"));
    if (!entered) return entered;
    // Clearing the preference leaves the current route as it is.
    if (!port) {
        preferredInput_.reset();
        return {};
    }
    // Ports are matched by UID alone, and the session's own description is stored rather than the
    // caller's, which may be out of date.
    if (availableInputs_) {
        for (const auto& input : *availableInputs_) {
            if (input.UID != port->UID) continue;
            preferredInput_ = input;
            // The preferred input becomes the route's input.
            route_.inputs = {input};
            return {};
        }
    }
    // Reached when there is no list or no input has this UID; preference and route are unchanged.
    return refuseLocked(Error::withDescription("NSOSStatusErrorDomain", -50,
                                               "No available input with the UID " + port->UID));
}

std::expected<void, Error> AVAudioSession::setInputDataSource(
    const std::optional<AVAudioSessionDataSourceDescription>& dataSource) {
    std::lock_guard lock(mutex_);
    auto entered = enter(Call::setInputDataSource, dataSource ? dataSource->dataSourceName : std::string("nil"));
    if (!entered) return entered;
    if (route_.inputs.empty()) {
        return refuseLocked(Error::withDescription("NSOSStatusErrorDomain", -50, "The route has no input"));
    }
    auto& input = route_.inputs.front();
    if (!dataSource) {
        input.selectedDataSource.reset();
        return {};
    }
    if (input.dataSources) {
        for (const auto& source : *input.dataSources) {
            // A matching ID or a matching name is enough; a source is skipped only when both
            // differ.
            if (source.dataSourceID != dataSource->dataSourceID && source.dataSourceName != dataSource->dataSourceName)
                continue;
            input.selectedDataSource = source;
            // The same port may also be kept as the preferred input and in the available list.
            // Each copy gets the choice, so picking this input again does not bring back an older
            // selection.
            if (preferredInput_ && preferredInput_->UID == input.UID) preferredInput_->selectedDataSource = source;
            if (availableInputs_) {
                for (auto& available : *availableInputs_)
                    if (available.UID == input.UID) available.selectedDataSource = source;
            }
            return {};
        }
    }
    return refuseLocked(Error::withDescription("NSOSStatusErrorDomain", -50,
                                               "The input has no data source " + dataSource->dataSourceName));
}

std::optional<AVAudioSessionDataSourceDescription> AVAudioSession::inputDataSource() const {
    std::lock_guard lock(mutex_);
    if (route_.inputs.empty()) return std::nullopt;
    return route_.inputs.front().selectedDataSource;
}

void AVAudioSession::setRoute(AVAudioSessionRouteDescription route, AVAudioSessionRouteChangeReason reason) {
    {
        std::lock_guard lock(mutex_);
        route_ = std::move(route);
    }
    // Posted after the lock is released, so an observer that asks for the current route can take
    // the lock and finds the new one.
    NotificationCenter::defaultCenter()->post(AVAudioSessionRouteChangeNotification, this,
                                              {{AVAudioSessionRouteChangeReasonKey, reason}});
}

void AVAudioSession::setAvailableInputs(std::optional<std::vector<AVAudioSessionPortDescription>> inputs) {
    std::lock_guard lock(mutex_);
    availableInputs_ = std::move(inputs);
}

std::vector<AVAudioSession::CallRecord> AVAudioSession::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<AVAudioSession::CallRecord> AVAudioSession::calls(Call call) const {
    std::lock_guard lock(mutex_);
    std::vector<CallRecord> result;
    for (const auto& record : calls_)
        if (record.call == call) result.push_back(record);
    return result;
}

void AVAudioSession::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void AVAudioSession::failCalls(Call call, Error error) {
    std::lock_guard lock(mutex_);
    // This replaces an earlier plan for the call, so an error and an exception are not both set.
    failures_[call] = Failure{std::move(error), std::nullopt};
}

void AVAudioSession::raiseOnCalls(Call call, NSException exception) {
    std::lock_guard lock(mutex_);
    // The exception leaves through the setter, whose lock guard releases the mutex on the way.
    failures_[call] = Failure{std::nullopt, std::move(exception)};
}

void AVAudioSession::clearFailure(Call call) {
    std::lock_guard lock(mutex_);
    failures_.erase(call);
}

void AVAudioSession::clearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

// The call log, the planned failures and the reported hardware values go as well. The route
// changes without a notification.
void AVAudioSession::reset() {
    std::lock_guard lock(mutex_);
    category_ = AVAudioSessionCategorySoloAmbient;
    mode_ = AVAudioSessionModeDefault;
    options_ = {};
    active_ = false;
    preferredSampleRate_ = 0;
    preferredIOBufferDuration_ = 0;
    fixedDurationReason_.reset();
    hardwareSampleRate_ = 0;
    hardwareIOBufferDuration_ = 0;
    allowHaptics_ = false;
    route_ = defaultRoute();
    // The list is empty rather than absent; either way setPreferredInput refuses a port until
    // inputs are supplied.
    availableInputs_ = std::vector<AVAudioSessionPortDescription>{};
    preferredInput_.reset();
    calls_.clear();
    failures_.clear();
}
