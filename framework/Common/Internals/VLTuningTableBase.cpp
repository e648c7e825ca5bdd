/*
 * Fills the table with equal temperament and offers whole-table and single-note access to its
 * frequencies. Reads go through readNoteData and changes through writeNoteData, which swaps
 * between two slots.
 */
#include "framework/Common/Internals/VLTuningTableBase.hpp"

#include "framework/Common/Internals/VLSettings.hpp"

#include <cmath>

double VLTuningTableBase::NYQUIST() {
    static const double nyquist = VLSettings::sampleRate() * 0.5;
    return nyquist;
}

VLTuningTableBase::VLTuningTableBase() {
    NoteData& data = slots_[0].data;
    for (int i = 0; i < midiNoteCount; ++i) {
        data.frequencies[static_cast<std::size_t>(i)] = 440.0 * std::exp2((i - 69) / 12.0);
    }
    // Both slots start out equal; slot 0 is the current one.
    slots_[1].data = data;
}

std::array<double, VLTuningTableBase::midiNoteCount> VLTuningTableBase::tableData() const noexcept {
    return readNoteData([](const NoteData& data) { return data.frequencies; });
}

void VLTuningTableBase::setTableData(const std::array<double, midiNoteCount>& frequencies) {
    writeNoteData([&](NoteData& data) { data.frequencies = frequencies; });
}

int VLTuningTableBase::npo() const {
    return 12;
}

double VLTuningTableBase::frequency(int noteNumber) const noexcept {
    if (!isNoteNumber(noteNumber)) {
        return 0.0;
    }
    return readNoteData([noteNumber](const NoteData& data) {
        return data.frequencies[static_cast<std::size_t>(noteNumber)];
    });
}

void VLTuningTableBase::setFrequency(double frequency, int noteNumber) {
    if (!isNoteNumber(noteNumber)) {
        return;
    }
    // The writer works on a copy of the current data, so the other 127 frequencies and both note
    // maps carry over unchanged; the maps are not recomputed for the new frequency.
    writeNoteData([&](NoteData& data) { data.frequencies[static_cast<std::size_t>(noteNumber)] = frequency; });
}
