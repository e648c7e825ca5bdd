#pragma once

#include "platform/avfaudio/AVAudioUnit.hpp"

#include <memory>

// An engine node hosting an effect unit made at once from its description (the
// platform's built-in effects are unit classes registered under their descriptions).
class AVAudioUnitEffect : public AVAudioUnit {
public:
    // The effect of the description, or null (with the error in `error` when given) when no
    // unit class is registered for it or its instantiation fails. Control thread.
    static std::shared_ptr<AVAudioUnitEffect> create(const AudioComponentDescription& description,
                                                     Error* error = nullptr);

    explicit AVAudioUnitEffect(std::shared_ptr<AUAudioUnit> unit) : AVAudioUnit(std::move(unit)) {}

    // Bypass of the hosted effect. Any thread.
    bool bypass() const { return auAudioUnit()->shouldBypassEffect(); }
    void setBypass(bool bypass) { auAudioUnit()->setShouldBypassEffect(bypass); }

    std::string description() const override { return "AVAudioUnitEffect"; }

protected:
    // A new unit of a built-in effect's description, for the effect classes' plain
    // initialisers; null when no unit class answers. Control thread.
    static std::shared_ptr<AUAudioUnit> makeUnit(const AudioComponentDescription& description);
};
