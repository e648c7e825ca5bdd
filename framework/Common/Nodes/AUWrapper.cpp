/*
 * Carries values between a wrapper's fields and its platform unit. Writes and meter reads both
 * pass their status to report, which keeps a set of the ids that have already failed. Copies of a
 * wrapper share that set, so they also share the log-once rule.
 */
#include "framework/Common/Nodes/AUWrapper.hpp"

#include "framework/Common/Internals/CheckError.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiounit/AudioUnitParameters.hpp"

#include <cmath>
#include <string>

AUWrapper::AUWrapper(std::shared_ptr<AVAudioUnit> avAudioUnit)
    : avAudioUnit_(std::move(avAudioUnit)), reported_(std::make_shared<std::set<AudioUnitParameterID>>()) {}

void AUWrapper::report(AudioUnitParameterID id, OSStatus status) const {
    // The insertion succeeds only for a new id, so after a failed write a failed read of the same
    // id stays silent too.
    if (status != noErr && reported_->insert(id).second) CheckError(status);
}

void AUWrapper::setParameter(AudioUnitParameterID id, double value) const {
    const AudioUnit handle = avAudioUnit_ ? avAudioUnit_->audioUnit() : nullptr;
    report(id, AudioUnitSetParameter(handle, id, kAudioUnitScope_Global, 0, static_cast<float>(value), 0));
}

void AUWrapper::setClamped(double& field, double value, double lower, double upper, AudioUnitParameterID id,
                           const char* property, bool percent) const {
    if (!acceptsWrapperValue(value, property)) return;
    // The field keeps the plain value even if the unit refuses the write. With limits 0 to 1 and
    // percent set, 1.3 stores 1.0 and sends 100.
    field = clampedWrapperValue(value, lower, upper);
    setParameter(id, percent ? field * 100.0 : field);
}

double AUWrapper::meter(AudioUnitParameterID id) const {
    const AudioUnit handle = avAudioUnit_ ? avAudioUnit_->audioUnit() : nullptr;
    AudioUnitParameterValue value = 0.0f;
    const OSStatus status = AudioUnitGetParameter(handle, id, kAudioUnitScope_Global, 0, &value);
    report(id, status);
    return status == noErr ? static_cast<double>(value) : 0.0;
}

bool acceptsWrapperValue(double value, const char* property) {
    // Infinities pass here; the clamp then turns them into a limit.
    if (!std::isnan(value)) return true;
    VLLog(std::string("Error: refused a value that is not a number for ") + property);
    return false;
}
