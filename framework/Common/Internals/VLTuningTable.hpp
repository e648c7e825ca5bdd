#pragma once

#include "framework/Common/Internals/VLTuningTableBase.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A tuning table built from a master set: one period of a scale as ratios from 1 up to
// (not including) 2, laid out around a reference note number and frequency. For every
// note it also keeps the nearest twelve-tone equal-tempered note with the deviation from
// it in cents and as a 14-bit pitch-bend value.
//
// The configuration (master set, reference note and frequency, pitch-bend span) and every
// operation that changes it belong to the control thread; each change rebuilds the 128
// notes aside and publishes them at once (see `VLTuningTableBase`), so the note queries
// may run on any thread at the same time.
//
// The scale generators and presets live in VLTuningTableScales.cpp and
// VLTuningTablePresets.cpp, the Scala file reader in VLTuningTableScala.cpp.
class VLTuningTable : public VLTuningTableBase {
public:
    // Twelve-tone equal temperament with note 60 at 261.6255653006 Hz. Control thread.
    VLTuningTable();

    // The number of entries of the master set. Control thread.
    int npo() const override;

    // One period of the scale as ratios. Control thread.
    const std::vector<double>& masterSet() const { return masterSet_; }

    // The note at which the first master-set entry sounds. Setting it rebuilds. Control thread.
    std::uint8_t middleCNoteNumber() const { return middleCNoteNumber_; }
    void setMiddleCNoteNumber(std::uint8_t noteNumber);

    // The frequency in hertz of ratio 1 at `middleCNoteNumber`. Setting it rebuilds. Control thread.
    double middleCFrequency() const { return middleCFrequency_; }
    void setMiddleCFrequency(double frequency);

    // Kept with the table; setting it rebuilds, the rebuild does not read it. Control thread.
    int middleCOctave() const { return middleCOctave_; }
    void setMiddleCOctave(int octave);

    // Lower and upper end, in cents, of the span that the pitch-bend values cover.
    // Setting either rebuilds. Control thread.
    double etNNPitchBendRangeDown() const { return etNNPitchBendRangeDown_; }
    void setEtNNPitchBendRangeDown(double cents);
    double etNNPitchBendRangeUp() const { return etNNPitchBendRangeUp_; }
    void setEtNNPitchBendRangeUp(double cents);

    static constexpr double pitchBendLow = 0;
    static constexpr double pitchBendHigh = 16383;

    // The nearest twelve-tone note and pitch-bend value of a note, absent when the last
    // rebuild stored none (or for a number outside 0...127). Any thread (no allocation).
    std::optional<VLTuningTableETNN> etNNPitchBend(int NN) const noexcept;

    // The nearest twelve-tone note and the deviation from it in cents, absent as above.
    // Any thread (no allocation).
    std::optional<VLTuningTableDelta12ET> delta12ET(int NN) const noexcept;

    // Folds every entry into 1 <= x < 2, sorts them, makes them the master set and rebuilds.
    // Returns the number of notes, or 0 when the list is empty or holds 0 or a value that is
    // not finite (logged; nothing changes). Control thread.
    int tuningTable(std::span<const double> fromFrequencies);

    // Twelve-tone equal temperament with note j moved by centsArray[j] cents. Anything but
    // twelve finite values is logged and changes nothing. Control thread.
    void tuning12ETDeviation(std::span<const double> centsArray);

    // Rebuilds the 128 notes and both note maps from the current configuration. Control thread.
    void updateTuningTableFromMasterSet();

    // 1200 * log2(r) for every master-set entry r, in order. Control thread.
    std::vector<double> masterSetInCents() const;

    // Scale generators; each loads its list through `tuningTable(fromFrequencies)`.
    // Control thread.
    int equalTemperament(int notesPerOctave);
    int defaultTuning();
    int twelveToneEqualTemperament();
    int thirtyOneEqualTemperament();
    int hexany(double A, double B, double C, double D);
    int majorTetrany(double A, double B, double C, double D);
    int minorTetrany(double A, double B, double C, double D);
    int momentOfSymmetry(double generator, int level, int murchana);

    // Preset scales. Control thread.
    int khiasmos22Indian();
    int presetPersian17NorthIndian00_17();
    int presetPersian17NorthIndian01Kalyan();
    int presetPersian17NorthIndian02Bilawal();
    int presetPersian17NorthIndian03Khamaj();
    int presetPersian17NorthIndian04KafiOld();
    int presetPersian17NorthIndian05Kafi();
    int presetPersian17NorthIndian06Asawari();
    int presetPersian17NorthIndian07Bhairavi();
    int presetPersian17NorthIndian08Marwa();
    int presetPersian17NorthIndian09Purvi();
    int presetPersian17NorthIndian10Lalit2();
    int presetPersian17NorthIndian11Todi();
    int presetPersian17NorthIndian12Lalit();
    int presetPersian17NorthIndian13NoName();
    int presetPersian17NorthIndian14AnandBhairav();
    int presetPersian17NorthIndian15Bhairav();
    int presetPersian17NorthIndian16JogiyaTodi();
    int presetPersian17NorthIndian17Madhubanti();
    int presetPersian17NorthIndian18NatBhairav();
    int presetPersian17NorthIndian19AhirBhairav();
    int presetPersian17NorthIndian20ChandraKanada();
    int presetPersian17NorthIndian21BasantMukhari();
    int presetPersian17NorthIndian22Champakali();
    int presetPersian17NorthIndian23Patdeep();
    int presetPersian17NorthIndian24MohanKauns();
    int presetPersian17NorthIndian25Parameswari();
    int presetRecurrenceRelation01();
    int presetHighlandBagPipes();
    int presetDiaphonicTetrachord();

    // The 17 ratios from which the Persian and North Indian presets select. Any thread.
    static const std::vector<double>& persian17NorthIndianMasterSet();

    // Turns a Scala scale text into ratios: 1 first, then one ratio per pitch line read, in
    // file order, neither folded nor sorted. Absent for an absent text or a refused one
    // (logged). Any thread.
    static std::optional<std::vector<double>> frequencies(std::optional<std::string_view> fromScalaString);

    // Reads a Scala file and loads it: absent when the file cannot be read or is refused,
    // otherwise the result of `tuningTable(fromFrequencies)`. Control thread.
    std::optional<int> scalaFile(const std::string& path);

    // The text without leading and trailing white space; absent for an absent text. Any thread.
    static std::optional<std::string> stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(
        std::optional<std::string_view> text);

private:
    int loadPersian17Selection(std::span<const int> indices);

    std::vector<double> masterSet_;
    std::uint8_t middleCNoteNumber_ = 60;
    double middleCFrequency_ = 261.6255653006;
    int middleCOctave_ = 0;
    double etNNPitchBendRangeDown_ = -50.0;
    double etNNPitchBendRangeUp_ = 50.0;
};
