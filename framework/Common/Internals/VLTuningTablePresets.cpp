// Preset scales of VLTuningTable: a 22-note Indian scale, the Persian and North Indian
// selections from a 17-note master set, and three further fixed scales.

#include "framework/Common/Internals/VLTuningTable.hpp"

#include <array>

// Supplies fixed scales by handing ratio lists to tuningTable, which folds, sorts, stores and
// publishes them. Most presets are index lists into the 17 ratios here, resolved by
// loadPersian17Selection; the others carry their own numbers. The order of this list is therefore
// part of every selection: inserting or moving a ratio would change the scales that refer to it by
// position. The list is built once on first use and lives until the program ends, so the returned
// reference stays valid. Each preset call replaces the master set but keeps the reference note and
// frequency.
const std::vector<double>& VLTuningTable::persian17NorthIndianMasterSet() {
    static const std::vector<double> ratios = {
        1.0,           135.0 / 128.0, 10.0 / 9.0,  9.0 / 8.0,   1215.0 / 1024.0, 5.0 / 4.0,
        81.0 / 64.0,   4.0 / 3.0,     45.0 / 32.0, 729.0 / 512.0, 3.0 / 2.0,     405.0 / 256.0,
        5.0 / 3.0,     27.0 / 16.0,   16.0 / 9.0,  15.0 / 8.0,  243.0 / 128.0,
    };
    return ratios;
}

// Indices are not checked and must lie within 0 to 16. The result is the number of entries loaded,
// 7 or 17 for the presets below. With 7 entries the scale repeats every seven note numbers, so
// with the reference at note 60, note 67 sounds at twice the reference frequency.
int VLTuningTable::loadPersian17Selection(std::span<const int> indices) {
    const std::vector<double>& ratios = persian17NorthIndianMasterSet();
    std::vector<double> selection;
    selection.reserve(indices.size());
    for (const int index : indices) {
        selection.push_back(ratios[static_cast<std::size_t>(index)]);
    }
    return tuningTable(selection);
}

int VLTuningTable::khiasmos22Indian() {
    static constexpr std::array<double, 22> ratios = {
        1.0,         256.0 / 243.0, 16.0 / 15.0,  10.0 / 9.0,    9.0 / 8.0,  32.0 / 27.0, 6.0 / 5.0,  5.0 / 4.0,
        81.0 / 64.0, 4.0 / 3.0,     27.0 / 20.0,  45.0 / 32.0,   729.0 / 512.0, 3.0 / 2.0, 128.0 / 81.0,
        8.0 / 5.0,   5.0 / 3.0,     27.0 / 16.0,  16.0 / 9.0,    9.0 / 5.0,  15.0 / 8.0,  243.0 / 128.0,
    };
    // All 22 entries are finite and nonzero, so the list is not refused and the fixed result
    // equals the number loaded.
    tuningTable(ratios);
    return 22;
}

// The full list; entries 9 (729/512) and 16 (243/128) are used by no other selection.
int VLTuningTable::presetPersian17NorthIndian00_17() {
    static constexpr std::array<int, 17> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    return loadPersian17Selection(indices);
}

// The indices resolve to 1, 9/8, 5/4, 45/32, 3/2, 5/3 and 15/8.
int VLTuningTable::presetPersian17NorthIndian01Kalyan() {
    static constexpr std::array<int, 7> indices = {0, 3, 5, 8, 10, 12, 15};
    return loadPersian17Selection(indices);
}

// Differs from Kalyan in two places: 4/3 instead of 45/32, and 27/16 instead of 5/3.
int VLTuningTable::presetPersian17NorthIndian02Bilawal() {
    static constexpr std::array<int, 7> indices = {0, 3, 5, 7, 10, 13, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian03Khamaj() {
    static constexpr std::array<int, 7> indices = {0, 3, 5, 7, 10, 12, 14};
    return loadPersian17Selection(indices);
}

// Takes 10/9 and 5/3 where Kafi below takes 9/8 and 27/16; no other seven-note selection uses
// 10/9.
int VLTuningTable::presetPersian17NorthIndian04KafiOld() {
    static constexpr std::array<int, 7> indices = {0, 2, 4, 7, 10, 12, 14};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian05Kafi() {
    static constexpr std::array<int, 7> indices = {0, 3, 4, 7, 10, 13, 14};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian06Asawari() {
    static constexpr std::array<int, 7> indices = {0, 3, 4, 7, 10, 11, 14};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian07Bhairavi() {
    static constexpr std::array<int, 7> indices = {0, 1, 4, 7, 10, 11, 14};
    return loadPersian17Selection(indices);
}

// Kalyan with 135/128 in place of 9/8.
int VLTuningTable::presetPersian17NorthIndian08Marwa() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 8, 10, 12, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian09Purvi() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 8, 10, 11, 15};
    return loadPersian17Selection(indices);
}

// Holds both 4/3 and 45/32 and leaves out 3/2, as Lalit below also does; the two differ only in
// 5/3 here against 405/256 there.
int VLTuningTable::presetPersian17NorthIndian10Lalit2() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 7, 8, 12, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian11Todi() {
    static constexpr std::array<int, 7> indices = {0, 1, 4, 8, 10, 11, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian12Lalit() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 7, 8, 11, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian13NoName() {
    static constexpr std::array<int, 7> indices = {0, 1, 4, 8, 10, 11, 14};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian14AnandBhairav() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 7, 10, 12, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian15Bhairav() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 7, 10, 11, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian16JogiyaTodi() {
    static constexpr std::array<int, 7> indices = {0, 1, 4, 7, 10, 11, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian17Madhubanti() {
    static constexpr std::array<int, 7> indices = {0, 3, 4, 8, 10, 12, 15};
    return loadPersian17Selection(indices);
}

// Bhairav with 9/8 in place of 135/128.
int VLTuningTable::presetPersian17NorthIndian18NatBhairav() {
    static constexpr std::array<int, 7> indices = {0, 3, 5, 7, 10, 11, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian19AhirBhairav() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 7, 10, 12, 14};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian20ChandraKanada() {
    static constexpr std::array<int, 7> indices = {0, 3, 4, 7, 10, 11, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian21BasantMukhari() {
    static constexpr std::array<int, 7> indices = {0, 1, 5, 7, 10, 11, 14};
    return loadPersian17Selection(indices);
}

// The only seven-note selection with 81/64 as its third entry; the others use 1215/1024 or 5/4.
int VLTuningTable::presetPersian17NorthIndian22Champakali() {
    static constexpr std::array<int, 7> indices = {0, 3, 6, 8, 10, 13, 14};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian23Patdeep() {
    static constexpr std::array<int, 7> indices = {0, 3, 4, 7, 10, 13, 15};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian24MohanKauns() {
    static constexpr std::array<int, 7> indices = {0, 3, 5, 7, 10, 11, 14};
    return loadPersian17Selection(indices);
}

int VLTuningTable::presetPersian17NorthIndian25Parameswari() {
    static constexpr std::array<int, 7> indices = {0, 1, 4, 7, 10, 12, 14};
    return loadPersian17Selection(indices);
}

// Whole numbers rely on the folding in tuningTable: 34 becomes 34/32 = 1.0625, 5 becomes 1.25, 21
// becomes 1.3125 and 55 becomes 1.71875.
int VLTuningTable::presetRecurrenceRelation01() {
    static constexpr std::array<double, 7> ratios = {1, 34, 5, 21, 3, 13, 55};
    return tuningTable(ratios);
}

// Halving brings 32 to 1 and 36 to 1.125; 171 needs seven halvings and becomes about 1.336, which
// puts it between 39 (1.21875) and 48 (1.5).
int VLTuningTable::presetHighlandBagPipes() {
    static constexpr std::array<double, 7> ratios = {32, 36, 39, 171, 48, 52, 57};
    return tuningTable(ratios);
}

// These ratios already lie in ascending order from 1 up to below 2, so folding and sorting leave
// them as they are.
int VLTuningTable::presetDiaphonicTetrachord() {
    static constexpr std::array<double, 7> ratios = {
        1.0, 27.0 / 26.0, 9.0 / 8.0, 4.0 / 3.0, 18.0 / 13.0, 3.0 / 2.0, 27.0 / 16.0,
    };
    return tuningTable(ratios);
}
