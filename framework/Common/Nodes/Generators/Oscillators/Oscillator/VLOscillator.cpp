#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillator.hpp"

namespace {
constexpr const char* kInitialiser = "init(waveform:frequency:amplitude:detuningOffset:detuningMultiplier:)";
}

const AudioComponentDescription& VLOscillator::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("oscl");
    return description;
}

std::shared_ptr<VLOscillator> VLOscillator::create() {
    return create(std::make_shared<VLTable>(VLTableType::sine, 0.0f, 4096));
}

std::shared_ptr<VLOscillator> VLOscillator::create(std::shared_ptr<VLTable> waveform, double frequency,
                                                   double amplitude, double detuningOffset,
                                                   double detuningMultiplier) {
    std::shared_ptr<VLOscillator> node(
        new VLOscillator(waveform, {frequency, amplitude, detuningOffset, detuningMultiplier}));
    node->instantiateGenerator({__FILE__, kInitialiser, __LINE__}, [&waveform](VLOscillatorAudioUnit& unit) {
        if (waveform) uploadWaveform(unit, *waveform);
    });
    return node;
}
