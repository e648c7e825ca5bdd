/*
 * Stands in for an effect unit so that tests can see which parameters are written to it.
 * RecordingUnits registers the recording class for one description, units are then built through
 * make, and of leads from a node back to the unit. Writes go both to an ordered log and to a map
 * of current values that reads are answered from.
 */
#include "support/RecordingEffectUnit.hpp"

#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/BuiltInEffects.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace testkit {

namespace {

class PassThrough final : public platform::BuiltInEffectDSP {
public:
    void prepare(int channels, double, std::uint32_t) override { channels_ = channels; }
    void reset() noexcept override {}
    void process(std::span<float>, const float* const* in, float* const* out, std::uint32_t frames) noexcept override {
        // Channels processed in place need no copy; memmove also allows buffers that partly
        // overlap.
        for (int c = 0; c < channels_; ++c)
            if (in[c] != out[c]) std::memmove(out[c], in[c], frames * sizeof(float));
    }

private:
    int channels_ = 0;
};

} // namespace

std::expected<std::shared_ptr<AUAudioUnit>, Error> RecordingEffectUnit::make(
    const AudioComponentDescription& description, AudioComponentInstantiationOptions options) {
    std::shared_ptr<RecordingEffectUnit> unit(
        new RecordingEffectUnit(description, options, {}, std::make_unique<PassThrough>()));
    // Initialisation is a second step after construction; if it fails, the unit is dropped and the
    // caller gets the error.
    if (auto set = unit->initWithComponentDescription(); !set) return std::unexpected(set.error());
    return unit;
}

OSStatus RecordingEffectUnit::setParameter(AudioUnitParameterID id, AudioUnitScope, AudioUnitElement,
                                           AudioUnitParameterValue value, std::uint32_t) {
    // Checked before anything is stored, so a refused write shows up in neither writes nor values.
    if (auto failure = failures.find(id); failure != failures.end()) return failure->second;
    writes.emplace_back(id, value);
    values[id] = value;
    return noErr;
}

OSStatus RecordingEffectUnit::getParameter(AudioUnitParameterID id, AudioUnitScope, AudioUnitElement,
                                           AudioUnitParameterValue* value) {
    if (auto failure = failures.find(id); failure != failures.end()) return failure->second;
    auto stored = values.find(id);
    // An id neither written nor given a value by the test is reported as invalid.
    if (stored == values.end()) return AUStatus::invalidParameter;
    *value = stored->second;
    return noErr;
}

float RecordingEffectUnit::last(AudioUnitParameterID id) const {
    // Searches the log and not values, which a test may fill itself. Check for a missing write
    // with isnan, as NaN equals nothing, not even itself.
    for (auto it = writes.rbegin(); it != writes.rend(); ++it)
        if (it->first == id) return it->second;
    return std::numeric_limits<float>::quiet_NaN();
}

std::vector<AudioUnitParameterID> RecordingEffectUnit::writtenIds() const {
    std::vector<AudioUnitParameterID> ids;
    for (const auto& [id, value] : writes) ids.push_back(id);
    return ids;
}

RecordingUnits::RecordingUnits(const AudioComponentDescription& description) {
    platform::ensureBuiltInEffectUnits();
    AUAudioUnit::registerSubclass(&RecordingEffectUnit::make, description, "Recording Effect", 1);
}

RecordingUnits::~RecordingUnits() { platform::registerBuiltInEffectUnits(); }

// The pointer does not own the unit and is valid only as long as the unit lives.
RecordingEffectUnit* RecordingUnits::of(const std::shared_ptr<AVAudioUnit>& node) {
    return node ? dynamic_cast<RecordingEffectUnit*>(node->auAudioUnit().get()) : nullptr;
}

} // namespace testkit
