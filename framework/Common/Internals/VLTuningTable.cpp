/*
 * Lays a list of ratios out over 128 note numbers and relates each resulting frequency to the
 * twelve-tone scale. Loaders replace the master set and setters change one reference value; both
 * then call updateTuningTableFromMasterSet, so the configuration must be stored before that call.
 * The rebuild publishes frequencies and both note maps in one step through writeNoteData, and the
 * note queries copy single entries out through readNoteData.
 */
#include "framework/Common/Internals/VLTuningTable.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <algorithm>
#include <cmath>

VLTuningTable::VLTuningTable() {
    equalTemperament(12);
}

int VLTuningTable::npo() const {
    return static_cast<int>(masterSet_.size());
}

void VLTuningTable::setMiddleCNoteNumber(std::uint8_t noteNumber) {
    middleCNoteNumber_ = noteNumber;
    updateTuningTableFromMasterSet();
}

// A frequency that is zero, negative or not a number makes the rebuild store 0 for every note and
// leave both maps empty.
void VLTuningTable::setMiddleCFrequency(double frequency) {
    middleCFrequency_ = frequency;
    updateTuningTableFromMasterSet();
}

void VLTuningTable::setMiddleCOctave(int octave) {
    middleCOctave_ = octave;
    updateTuningTableFromMasterSet();
}

void VLTuningTable::setEtNNPitchBendRangeDown(double cents) {
    etNNPitchBendRangeDown_ = cents;
    updateTuningTableFromMasterSet();
}

void VLTuningTable::setEtNNPitchBendRangeUp(double cents) {
    etNNPitchBendRangeUp_ = cents;
    updateTuningTableFromMasterSet();
}

std::optional<VLTuningTableETNN> VLTuningTable::etNNPitchBend(int NN) const noexcept {
    if (!isNoteNumber(NN)) {
        return std::nullopt;
    }
    return readNoteData([NN](const NoteData& data) { return data.etNN[static_cast<std::size_t>(NN)]; });
}

std::optional<VLTuningTableDelta12ET> VLTuningTable::delta12ET(int NN) const noexcept {
    if (!isNoteNumber(NN)) {
        return std::nullopt;
    }
    return readNoteData([NN](const NoteData& data) { return data.delta12ET[static_cast<std::size_t>(NN)]; });
}

int VLTuningTable::tuningTable(std::span<const double> fromFrequencies) {
    if (fromFrequencies.empty()) {
        VLLog("No input frequencies");
        return 0;
    }
    bool valid = true;
    std::vector<double> folded;
    folded.reserve(fromFrequencies.size());
    for (const double value : fromFrequencies) {
        // A value that is not finite would never fold into one octave; it is refused like 0.
        if (value == 0.0 || !std::isfinite(value)) {
            // The placeholder only keeps the loop going; the whole list is refused below, before
            // the master set is touched.
            valid = false;
            folded.push_back(1.0);
            continue;
        }
        // The sign is dropped and octaves are removed by doubling or halving: 3 becomes 1.5, and
        // 0.3 becomes 1.2. Equal results stay as separate entries.
        double x = std::fabs(value);
        while (x < 1.0) {
            x = x + x;
        }
        while (x >= 2.0) {
            x = x * 0.5;
        }
        folded.push_back(x);
    }
    if (!valid) {
        VLLog("Invalid input frequencies");
        return 0;
    }
    std::sort(folded.begin(), folded.end());
    masterSet_ = std::move(folded);
    updateTuningTableFromMasterSet();
    return static_cast<int>(masterSet_.size());
}

void VLTuningTable::tuning12ETDeviation(std::span<const double> centsArray) {
    if (centsArray.size() != 12) {
        VLLog("user error: centsArray must have 12 elements");
        return;
    }
    if (!std::all_of(centsArray.begin(), centsArray.end(), [](double c) { return std::isfinite(c); })) {
        VLLog("user error: centsArray must hold finite values");
        return;
    }
    // Starting from plain equal temperament keeps the deviations of repeated calls from adding up.
    equalTemperament(12);
    if (masterSet_.size() != 12) {
        VLLog("internal error: 12 et must have 12 tones");
        return;
    }
    for (std::size_t j = 0; j < 12; ++j) {
        // Scaled in place, neither folded nor sorted, so entry j still belongs to note j; 100
        // cents multiplies by about 1.0595.
        masterSet_[j] *= std::pow(2.0, centsArray[j] / 1200.0);
    }
    updateTuningTableFromMasterSet();
}

void VLTuningTable::updateTuningTableFromMasterSet() {
    const std::vector<double>& masterSet = masterSet_;
    if (masterSet.empty()) {
        return;
    }
    const double n = static_cast<double>(masterSet.size());
    const int count = static_cast<int>(masterSet.size());
    const double m0 = middleCNoteNumber_;
    const double f0 = middleCFrequency_;
    const double nyquist = NYQUIST();
    const double span = etNNPitchBendRangeUp_ - etNNPitchBendRangeDown_;

    writeNoteData([&](NoteData& data) {
        // The slot starts as a copy of the current data, so without clearing, notes skipped by a
        // continue below would keep entries of the previous tuning.
        data.etNN.fill(std::nullopt);
        data.delta12ET.fill(std::nullopt);
        for (int i = 0; i < midiNoteCount; ++i) {
            const auto note = static_cast<std::size_t>(i);
            // Period and position within the period of the note, counted from m0.
            const double d = (i - m0) / n;
            double o = std::trunc(d);
            if (d < 0) {
                o -= 1;
            }
            // With 12 entries and m0 = 60, note 59 gives d = -1/12, o = -1 and r = 11/12, hence
            // entry 11 one octave down. Note 48 gives d = -1, o = -2 and r = 1, which the next
            // step turns into o = -1 and r = 0.
            double r = std::fabs(o - d);
            if (r == 1.0) {
                o += 1;
                r = 0;
            }
            int k = static_cast<int>(std::round(r * n));
            if (k >= count) {
                // Rounding reached the next period's first entry.
                k -= count;
                o += 1;
            }
            double f = (std::pow(2.0, o) * masterSet[static_cast<std::size_t>(k)]) * f0;
            if (!(f > 0)) {
                // Also a frequency that is not a number (a reference that is not one).
                f = 0;
            } else if (f > nyquist) {
                f = nyquist;
            }
            data.frequencies[note] = f;
            if (!(f > 0)) {
                continue;
            }
            // Position on the twelve-tone scale that puts f0 at m0.
            const double x = 12.0 * std::log2(f / f0) + m0;
            if (!(x >= 0 && x < 128)) {
                continue;
            }
            // A position of 61.7 first gives note 61 and 70 cents, then note 62 and -30 cents.
            // Note 127 has no upper neighbour, so its deviation can stay above 50.
            double t = std::trunc(x);
            double c = (x - t) * 100.0;
            if (t < 127 && c >= 50) {
                t += 1;
                c -= 100;
            }
            const double w = c / span;
            // The negated test also rejects the NaN that a span of 0 can give. A deviation too
            // wide for the span leaves both maps without an entry, while the frequency stays
            // stored.
            if (!(std::fabs(w) <= 0.5)) {
                continue;
            }
            // With the default span of 100, -30 cents gives w = -0.3 and 0.2 * 16383 = 3276.6,
            // stored as 3276; 0 cents gives 8191.
            const int p = static_cast<int>(std::trunc(pitchBendLow + (w + 0.5) * (pitchBendHigh - pitchBendLow)));
            data.etNN[note] = VLTuningTableETNN(static_cast<std::uint8_t>(t), p);
            data.delta12ET[note] = VLTuningTableDelta12ET(static_cast<std::uint8_t>(t), c);
        }
    });
}

std::vector<double> VLTuningTable::masterSetInCents() const {
    std::vector<double> cents;
    cents.reserve(masterSet_.size());
    for (const double ratio : masterSet_) {
        cents.push_back(1200.0 * std::log2(ratio));
    }
    return cents;
}
