/*
 * Checks a bus format on creation and again on each change, reporting failure as an Error value
 * that leaves an existing bus untouched.
 */
#include "platform/audiounit/AUAudioUnitBus.hpp"

#include "platform/audiounit/AudioUnitTypes.hpp"

std::expected<std::shared_ptr<AUAudioUnitBus>, Error> AUAudioUnitBus::create(const AVAudioFormat& format) {
    if (!format.isStandard() || format.channelCount() == 0)
        return std::unexpected(Error::withStatus(AUStatus::formatNotSupported));
    return std::shared_ptr<AUAudioUnitBus>(new AUAudioUnitBus(format));
}

std::expected<void, Error> AUAudioUnitBus::setFormat(const AVAudioFormat& format) {
    // A bus not yet joined to a unit holds a null flag, so this check passes.
    if (allocated_ && allocated_->load()) return std::unexpected(Error::withStatus(AUStatus::initialized));
    if (!format.isStandard() || format.channelCount() == 0 || format.channelCount() > maximumChannelCount_)
        return std::unexpected(Error::withStatus(AUStatus::formatNotSupported));
    format_ = format;
    return {};
}
