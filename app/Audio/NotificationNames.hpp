#pragma once

#include <string>

// The names of the notifications the synth engine posts on the local centre, with the
// instrument's uid as object, and the keys of their user info. Each name is one constant
// shared by posters and observers.
namespace NotificationName {

// User info "key": the note (std::uint8_t).
inline const std::string keyPressedViaMIDI{"KeyPressedViaMIDI"};
inline const std::string keyReleasedViaMIDI{"KeyReleasedViaMIDI"};
inline const std::string recordingNoteStarted{"RecordingNoteStarted"};
// User info "pitchBend": the 14-bit bend divided by 16384 (float, 0.5 at rest).
inline const std::string pitchBendViaMIDI{"PitchBendViaMIDI"};
// User info "modwheel": the controller value (std::uint8_t, 0 to 127).
inline const std::string modWheelViaMIDI{"ModWheelViaMIDI"};
// User info "preset": the preset whose values were applied.
inline const std::string presetLoaded{"PresetLoaded"};
// No user info.
inline const std::string transportStarted{"TransportStarted"};
inline const std::string transportStopped{"TransportStopped"};
// User info "normalized" (float, 0 to 1) and "param" (the modulated parameter).
inline const std::string lfoValueChanged{"LFOValueChanged"};
// No user info.
inline const std::string sequencerStopped{"SequencerStopped"};
// User info "beatPosition": the sequencer's current step index (integer).
inline const std::string sequencerBeat{"SequencerBeat"};
inline const std::string sequencerBeatOn{"SequencerBeatOn"};
// No user info; posted by the engine owner's audio-session observers.
inline const std::string audioRouteChange{"AudioRouteChange"};
inline const std::string audioInterruptionBegan{"AudioInterruptionBegan"};
inline const std::string audioInterruptionEnded{"AudioInterruptionEnded"};
// User info "displayText": the text to show; no object.
inline const std::string updateDisplay{"UpdateDisplay"};
// No object, no user info: a learnable knob's hotspot became active.
inline const std::string midiKnobTouched{"MIDIKnobTouched"};
// The engine owner as object; user info "channel", "controller", "value" (each std::uint8_t).
inline const std::string midiController{"MIDIController"};
// No object, no user info: the tempo-session output engine was made anew.
inline const std::string sequencerReboot{"SequencerReboot"};
// Each parameter's notification is named by its bare identifier (`identifier(BaseParameter)`).

} // namespace NotificationName

namespace NotificationUserInfoKey {

inline const std::string key{"key"};
inline const std::string pitchBend{"pitchBend"};
inline const std::string modwheel{"modwheel"};
inline const std::string preset{"preset"};
inline const std::string normalized{"normalized"};
inline const std::string param{"param"};
inline const std::string beatPosition{"beatPosition"};
inline const std::string displayText{"displayText"};
inline const std::string channel{"channel"};
inline const std::string controller{"controller"};
inline const std::string value{"value"};

} // namespace NotificationUserInfoKey
