/*
 * Builds the vocoder node and, at every start, reads its file into a fresh table that must reach
 * the unit before playback begins.
 */
#include "framework/Common/Nodes/Playback/PhaseLockedVocoder/VLPhaseLockedVocoder.hpp"

#include "framework/Common/Internals/AudioFile/VLMonoTableReader.hpp"
#include "framework/Common/Internals/VLSettings.hpp"

#include <limits>

const AudioComponentDescription& VLPhaseLockedVocoder::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("minc");
    return description;
}

std::shared_ptr<VLPhaseLockedVocoder> VLPhaseLockedVocoder::create(std::shared_ptr<AVAudioFile> file,
                                                                   double position, double amplitude,
                                                                   double pitchRatio) {
    std::shared_ptr<VLPhaseLockedVocoder> node(
        new VLPhaseLockedVocoder(std::move(file), {position, amplitude, pitchRatio}));
    node->instantiateGenerator({__FILE__, "init(file:position:amplitude:pitchRatio:)", __LINE__});
    return node;
}

void VLPhaseLockedVocoder::start() {
    if (!file_) return;
    // At 44100 Hz the limit below is 4294967295 / 44100, about 97391 seconds or 27 hours.
    const double rate = VLSettings::sampleRate();
    // The table counts its frames in 32 bits.
    const double longest = static_cast<double>(std::numeric_limits<std::uint32_t>::max()) / rate;
    auto table = VLReadMonoTable(file_->url(), rate, longest, "start()");
    const auto& unit = internalAU();
    // Without a unit the table is dropped here, before release() gives up its ownership.
    if (!table || !unit) return;
    // Copied before release(), so the order in which the call's arguments are evaluated does not
    // matter.
    const std::uint32_t frames = table->frames;
    unit->setupAudioFileTable(table->release(), frames);
    unit->start();
}
