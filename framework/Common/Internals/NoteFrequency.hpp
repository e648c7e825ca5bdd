#pragma once

#include <cmath>
#include <cstdint>

// MIDI note numbers and frequencies.
//
// Swift-style forms and their C++ names:
//   note.midiNoteToFrequency(reference)       midiNoteToFrequency(note, reference)
//   frequency.frequencyToMIDINote(reference)  frequencyToMIDINote(frequency, reference)
// for integer, 8-bit unsigned and 64-bit float note numbers and integer or 64-bit
// float frequencies. The reference is the frequency of note 69 (440 Hz by default).
// Pure; any thread, render thread included.

inline constexpr double kDefaultReferenceFrequency = 440.0;

// reference * 2 ^ ((note - 69) / 12).
inline double midiNoteToFrequency(double note, double reference = kDefaultReferenceFrequency) noexcept {
    return reference * std::exp2((note - 69.0) / 12.0);
}
inline double midiNoteToFrequency(int note, double reference = kDefaultReferenceFrequency) noexcept {
    return midiNoteToFrequency(static_cast<double>(note), reference);
}
inline double midiNoteToFrequency(std::uint8_t note, double reference = kDefaultReferenceFrequency) noexcept {
    return midiNoteToFrequency(static_cast<double>(note), reference);
}

// 69 + 12 * log2(frequency / reference): a fractional note between notes.
inline double frequencyToMIDINote(double frequency, double reference = kDefaultReferenceFrequency) noexcept {
    return 69.0 + 12.0 * std::log2(frequency / reference);
}
inline double frequencyToMIDINote(int frequency, double reference = kDefaultReferenceFrequency) noexcept {
    return frequencyToMIDINote(static_cast<double>(frequency), reference);
}
