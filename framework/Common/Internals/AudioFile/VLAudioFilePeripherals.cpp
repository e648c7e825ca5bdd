/*
 * Builds ready-made sampler and player nodes around an audio file. Both sampler functions create
 * their node and pass it through one helper that loads the file, while the player is created from
 * the file directly.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFilePeripherals.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLAppleSampler.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLMIDISampler.hpp"

namespace {

// Serves both sampler types, since each offers loadAudioFile with a result that can carry an
// error. The returned pointer does not tell the caller whether loading succeeded.
template <class Sampler>
std::shared_ptr<Sampler> loaded(std::shared_ptr<Sampler> sampler, const std::shared_ptr<VLAudioFile>& file) {
    if (auto result = sampler->loadAudioFile(file); !result)
        VLLogTo(VLLogCategory::general(), OSLogType::error, "Cannot create sampler: " + result.error().localizedDescription());
    return sampler;
}

} // namespace

std::shared_ptr<VLAppleSampler> VLAudioFilePeripherals::sampler(const std::shared_ptr<VLAudioFile>& file) {
    return loaded(std::make_shared<VLAppleSampler>(), file);
}

std::shared_ptr<VLMIDISampler> VLAudioFilePeripherals::midiSampler(const std::shared_ptr<VLAudioFile>& file) {
    return loaded(VLMIDISampler::create(), file);
}

std::shared_ptr<VLPlayer> VLAudioFilePeripherals::player(const std::shared_ptr<VLAudioFile>& file) {
    return VLPlayer::create(file, true);
}
