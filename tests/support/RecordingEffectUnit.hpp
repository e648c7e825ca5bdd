#pragma once

#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/BuiltInEffectUnit.hpp"

#include <map>
#include <utility>
#include <vector>

namespace testkit {

// A pass-through effect unit that records every parameter write, in order and unclamped, and
// answers reads from the last write or from a meter value a test sets. A status set for an id
// makes both calls on that id fail with it. Control thread.
class RecordingEffectUnit final : public platform::BuiltInEffectUnit {
public:
    static std::expected<std::shared_ptr<AUAudioUnit>, Error> make(const AudioComponentDescription& description,
                                                                   AudioComponentInstantiationOptions options);

    OSStatus setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, std::uint32_t bufferOffsetInFrames) override;
    OSStatus getParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue* value) override;

    std::vector<std::pair<AudioUnitParameterID, float>> writes;
    std::map<AudioUnitParameterID, float> values;
    std::map<AudioUnitParameterID, OSStatus> failures;

    // The last value written to `id`, or NaN.
    float last(AudioUnitParameterID id) const;
    // The ids in write order.
    std::vector<AudioUnitParameterID> writtenIds() const;

private:
    using BuiltInEffectUnit::BuiltInEffectUnit;
};

// While alive, every new unit of `description` is a RecordingEffectUnit; the built-in class
// comes back afterwards.
class RecordingUnits {
public:
    explicit RecordingUnits(const AudioComponentDescription& description);
    ~RecordingUnits();
    RecordingUnits(const RecordingUnits&) = delete;
    RecordingUnits& operator=(const RecordingUnits&) = delete;

    // The recording unit behind a platform unit node, or null.
    static RecordingEffectUnit* of(const std::shared_ptr<AVAudioUnit>& node);
};

} // namespace testkit
