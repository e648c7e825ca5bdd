/*
 * Builds morphing oscillator nodes and turns the caller's table index into the position the unit
 * works with. The full factory checks the tables first, then makes the node, and only for a
 * fitting set attaches a unit and copies the samples into it. The node keeps the index as given,
 * while only the divided value goes to the parameter.
 */
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillator.hpp"

#include <string>

namespace {
constexpr const char* kInitialiser =
    "init(waveformArray:frequency:amplitude:index:detuningOffset:detuningMultiplier:phase:)";

// Four tables of one length, none missing.
bool fitsTheKernel(const std::vector<std::shared_ptr<VLTable>>& tables) {
    // The size test comes first so that `front()` exists; the loop's first pass then rejects a
    // missing first table before any length is read from it.
    if (tables.size() != VLMorphingOscillator::kTableCount) return false;
    for (const auto& table : tables)
        if (!table || table->count() != tables.front()->count()) return false;
    return true;
}
} // namespace

const AudioComponentDescription& VLMorphingOscillator::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("morf");
    return description;
}

double VLMorphingOscillator::tablePosition(double index) {
    // With four tables the divisor is 3: index 1.5 gives 0.5 and index 3 gives 1. Nothing is
    // clamped, so index 6 gives 2.
    return static_cast<double>(static_cast<float>(index) / static_cast<float>(kTableCount - 1));
}

VLMorphingOscillator::VLMorphingOscillator(std::vector<std::shared_ptr<VLTable>> tables, double frequency,
                                           double amplitude, double index, double detuningOffset,
                                           double detuningMultiplier, double phase)
    : VLDetunedOscillatorNode({frequency, amplitude, tablePosition(index), detuningOffset, detuningMultiplier}),
      waveformArray_(std::move(tables)), index_(index), phase_(phase) {}

std::shared_ptr<VLMorphingOscillator> VLMorphingOscillator::create() {
    std::vector<std::shared_ptr<VLTable>> tables;
    // The order fixes what each index means: 0 is the triangle, 1 the square, 2 the sine and 3 the
    // sawtooth.
    for (VLTableType type : {VLTableType::triangle, VLTableType::square, VLTableType::sine, VLTableType::sawtooth})
        tables.push_back(std::make_shared<VLTable>(type, 0.0f, 4096));
    return create(std::move(tables));
}

std::shared_ptr<VLMorphingOscillator> VLMorphingOscillator::create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                                   double frequency, double amplitude, double index,
                                                                   double detuningOffset, double detuningMultiplier,
                                                                   double phase) {
    // Both are taken before the vector is moved into the node, after which the argument no longer
    // holds the tables.
    const bool fits = fitsTheKernel(waveformArray);
    const std::size_t count = waveformArray.size();
    std::shared_ptr<VLMorphingOscillator> node(new VLMorphingOscillator(
        std::move(waveformArray), frequency, amplitude, index, detuningOffset, detuningMultiplier, phase));
    const VLNodeLogSite site{__FILE__, kInitialiser, __LINE__};
    if (!fits) {
        VLNodeLog(site, "Error: the morphing oscillator needs four wave tables of one length; it was given " +
                            std::to_string(count) + (count == 4 ? " of different lengths" : ""));
        // The caller still gets a node, never null, holding its tables and values.
        return node;
    }
    const std::vector<std::shared_ptr<VLTable>> tables = node->waveformArray_;
    node->instantiateGenerator(site, [&tables](VLMorphingOscillatorAudioUnit& unit) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const VLTable& table = *tables[i];
            const auto w = static_cast<std::uint32_t>(i);
            // Each table is given its size before its samples are written.
            unit.setupIndividualWaveform(w, static_cast<std::uint32_t>(table.count()));
            for (int j = 0; j < table.count(); ++j)
                unit.setIndividualWaveform(w, table[j], static_cast<std::uint32_t>(j));
        }
    });
    return node;
}

void VLMorphingOscillator::setIndex(double v) {
    // The comparison needs the old index, so `index_` is updated only after the push. Going from 0
    // to 1.5 pushes 0.5 as changed.
    pushValue(Row::index, tablePosition(v), v != index_);
    index_ = v;
}
