// Scale generators of VLTuningTable: equal temperaments, combination-product sets and
// moment-of-symmetry scales.

#include "framework/Common/Internals/VLTuningTable.hpp"

#include <algorithm>
#include <cmath>

int VLTuningTable::equalTemperament(int notesPerOctave) {
    if (notesPerOctave <= 0) {
        // No list can be built: refused as an empty one.
        return tuningTable({});
    }
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(notesPerOctave));
    for (int i = 0; i < notesPerOctave; ++i) {
        // Step i is 2 to the power i/n: with 12 notes, i = 7 gives about 1.4983. The list starts
        // at 1.0 and stops before the octave 2.0.
        ratios.push_back(std::pow(2.0, static_cast<double>(i) / static_cast<double>(notesPerOctave)));
    }
    tuningTable(ratios);
    return notesPerOctave;
}

int VLTuningTable::defaultTuning() {
    return equalTemperament(12);
}

int VLTuningTable::twelveToneEqualTemperament() {
    return defaultTuning();
}

int VLTuningTable::thirtyOneEqualTemperament() {
    return equalTemperament(31);
}

// The six products of two different factors out of four: 1, 3, 5, 7 give 3, 5, 7, 15, 21, 35. They
// are passed on without octave reduction.
int VLTuningTable::hexany(double A, double B, double C, double D) {
    const double products[] = {A * B, A * C, A * D, B * C, B * D, C * D};
    tuningTable(products);
    return 6;
}

int VLTuningTable::majorTetrany(double A, double B, double C, double D) {
    const double factors[] = {A, B, C, D};
    tuningTable(factors);
    return 4;
}

// Each product leaves out one factor: 1, 3, 5, 7 give 15, 21, 35, 105.
int VLTuningTable::minorTetrany(double A, double B, double C, double D) {
    const double products[] = {A * B * C, A * B * D, A * C * D, B * C * D};
    tuningTable(products);
    return 4;
}

int VLTuningTable::momentOfSymmetry(double generator, int level, int murchana) {
    const double g = std::clamp(generator, 0.0, 1.0);
    // The limit of 7 steps keeps the scale to at most 21 notes.
    const int depth = std::clamp(level, 0, 7);

    // Stern-Brocot descent towards the generator; the last mediant's denominator is the
    // number of notes.
    long leftNumerator = 0, leftDenominator = 1;
    // 1/0 stands for infinity, so the first mediant is 1/1. For g = 0.585 and depth 5 the mediants
    // are 1/1, 1/2, 2/3, 3/5 and 4/7, giving 7 notes.
    long rightNumerator = 1, rightDenominator = 0;
    long noteCount = 0;
    for (int step = 0; step < depth; ++step) {
        const long numerator = leftNumerator + rightNumerator;
        const long denominator = leftDenominator + rightDenominator;
        if (static_cast<double>(numerator) / static_cast<double>(denominator) < g) {
            leftNumerator = numerator;
            leftDenominator = denominator;
        } else {
            rightNumerator = numerator;
            rightDenominator = denominator;
        }
        noteCount = denominator;
    }
    if (noteCount == 0) {
        // Depth 0 forms no mediant and so no notes: refused as an empty list.
        return tuningTable({});
    }

    const auto n = static_cast<std::size_t>(noteCount);
    std::vector<double> notes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double stacked = g * static_cast<double>(i);
        // Dropping the whole octaves keeps each note in one octave: 0.585 * 2 = 1.17 becomes 0.17,
        // a ratio of about 1.125.
        notes[i] = std::pow(2.0, stacked - std::trunc(stacked));
    }
    // Indexes the notes in stacking order, so it must be used before the sort.
    const auto mode = static_cast<std::size_t>(std::clamp(murchana, 0, static_cast<int>(n) - 1));
    // Copied by value because the loop overwrites notes[mode], which itself becomes 1.0.
    const double modeRoot = notes[mode];
    for (double& note : notes) {
        double x = note / modeRoot;
        while (x < 1.0) {
            x = x + x;
        }
        while (x >= 2.0) {
            x = x * 0.5;
        }
        note = x;
    }
    std::sort(notes.begin(), notes.end());
    tuningTable(notes);
    return static_cast<int>(noteCount);
}
