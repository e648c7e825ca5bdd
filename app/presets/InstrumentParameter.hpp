#pragma once

#include "app/Audio/BaseParameter.hpp"
#include "app/presets/MIDIControllerList.hpp"
#include "platform/audiounit/AUParameter.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One host-visible parameter of the instrument: a `BaseParameter` with its platform parameter,
// the MIDI controllers learned for it and an optional default that replaces the catalogue's.
class InstrumentParameter {
public:
    // A parameter with empty `instrumentID` and `midiControllers`, no `defaultOverride`, and a
    // platform parameter made with `value`. Control thread.
    InstrumentParameter(BaseParameter baseParameter, float value);

    // Makes a new platform parameter into `param`, releasing the old one, and sets its value:
    // identifier "pixtorn" + the case's identifier, the case's display name, its raw value as
    // address, range 0...1 with the generic unit (0...10000 indexed for the two layer sounds),
    // readable, writable and can-ramp. Control thread.
    void makeAUParameter(float value);

    // "pixtorn" followed by the case's identifier.
    std::string identifier() const { return identifierPrefix + std::string(::identifier(baseParameter)); }

    BaseParameter baseParameter;
    std::string instrumentID;
    // Replaced by MIDI learn and the settings on the control thread; read by the controller
    // handling on any thread.
    MIDIControllerList midiControllers;
    const std::string identifierPrefix{kParameterIdentifierPrefix};
    std::optional<float> defaultOverride;
    std::shared_ptr<AUParameter> param;
};
