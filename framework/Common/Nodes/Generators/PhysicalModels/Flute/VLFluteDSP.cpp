/*
 * Keeps STK's flute in tune and builds the kernel that plays it. `VLTunedFlute::setFrequency`
 * divides each note by `sharpening`.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFluteDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

// Interpolates linearly over log2 of frequency, so equal musical intervals weigh equally: 520 Hz
// lies 0.54 of the way from 440 to 600, giving about 1.0154.
double VLTunedFlute::sharpening(double frequency) noexcept {
    // Note heard over note given, by the note heard.
    struct Point { double hertz, ratio; };
    static constexpr Point measured[] = {{200.0, 1.01642}, {300.0, 1.01478}, {440.0, 1.01493}, {600.0, 1.01575},
                                         {880.0, 1.01810}, {1200.0, 1.02055}, {1760.0, 1.02639}, {2400.0, 1.03393}};
    // The negated test also catches NaN, and it ensures that `above` is never the first point, so
    // `above - 1` exists.
    if (!(frequency > measured[0].hertz)) return measured[0].ratio;
    const auto above = std::find_if(std::begin(measured), std::end(measured),
                                    [frequency](const Point& p) { return p.hertz >= frequency; });
    if (above == std::end(measured)) return measured[std::size(measured) - 1].ratio;
    const Point& below = *(above - 1);
    const double t = std::log2(frequency / below.hertz) / std::log2(above->hertz / below.hertz);
    return below.ratio + (above->ratio - below.ratio) * t;
}

std::unique_ptr<VLTunedFlute> makeFluteInstrument(double sampleRate) {
    // The rate comes first because STK objects read the global rate while they are built.
    VLRawWaves::prepareRate(sampleRate);
    auto instrument = std::make_unique<VLTunedFlute>(100.0);
    VLRawWaves::seedNoise();
    return instrument;
}

VLDSPBase* createFluteDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLFluteDSP>(channelCount, sampleRate);
}
