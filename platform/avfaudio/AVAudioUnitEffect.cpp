/*
 * Makes effect units synchronously, either wrapped in a node or bare for the constructors of the
 * effect classes. Both paths register the built-in effects first, then ask AUAudioUnit directly,
 * so the installed-unit provider plays no part.
 */
#include "platform/avfaudio/AVAudioUnitEffect.hpp"

#include "platform/avfaudio/BuiltInEffects.hpp"

std::shared_ptr<AVAudioUnitEffect> AVAudioUnitEffect::create(const AudioComponentDescription& description,
                                                             Error* error) {
    platform::ensureBuiltInEffectUnits();
    std::shared_ptr<AVAudioUnitEffect> effect;
    // The callback writes to locals by reference, which relies on it running before instantiate
    // returns.
    AUAudioUnit::instantiate(description, 0, [&](std::shared_ptr<AUAudioUnit> unit, std::optional<Error> failure) {
        if (unit) effect = std::make_shared<AVAudioUnitEffect>(std::move(unit));
        else if (error && failure) *error = *failure;
    });
    return effect;
}

std::shared_ptr<AUAudioUnit> AVAudioUnitEffect::makeUnit(const AudioComponentDescription& description) {
    platform::ensureBuiltInEffectUnits();
    std::shared_ptr<AUAudioUnit> made;
    AUAudioUnit::instantiate(description, 0, [&](std::shared_ptr<AUAudioUnit> unit, std::optional<Error>) {
        made = std::move(unit);
    });
    return made;
}
