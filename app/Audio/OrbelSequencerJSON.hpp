#pragma once

#include "app/Audio/OrbelSequencer.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// The step sequencer's state as a JSON object with 18 keys named like its fields. Encoding
// writes every key. Decoding needs every key with its type (numbers; "velocity" and the note
// lists integers 0 to 255; "currentStepIndex" an integer; the last key a boolean) and a state
// the pattern can play: step lists of 16 entries, "steps" within 1...16, offsets within
// -24...24, "division" within 0...1. Anything else yields no sequencer and a logged reason;
// keys not named here are ignored. Control thread.
nlohmann::json encodeSequencer(const OrbelSequencer& sequencer);
std::optional<OrbelSequencer> decodeSequencer(const nlohmann::json& object);
// The same from JSON text; text that is not JSON is refused likewise.
std::optional<OrbelSequencer> decodeSequencer(const std::string& text);
