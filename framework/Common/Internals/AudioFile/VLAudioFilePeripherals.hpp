#pragma once

#include <memory>

class VLAppleSampler;
class VLAudioFile;
class VLMIDISampler;
class VLPlayer;

// Ready nodes that play an audio file. Each call builds a new node; nothing is kept on the
// file. Control thread.
struct VLAudioFilePeripherals {
    // A platform sampler loaded with the file. A load failure is logged ("Cannot create
    // sampler: " and the reason) and the sampler is returned all the same.
    static std::shared_ptr<VLAppleSampler> sampler(const std::shared_ptr<VLAudioFile>& file);
    // The same with a new private MIDI destination named "MIDI Sampler".
    static std::shared_ptr<VLMIDISampler> midiSampler(const std::shared_ptr<VLAudioFile>& file);
    // A file player on the file that reopens it for playback.
    static std::shared_ptr<VLPlayer> player(const std::shared_ptr<VLAudioFile>& file);
};
