// Notes and rendering of `VLCoreSampler`: voice allocation, monophonic and legato play, the sustain pedal,
// and the render loop over chunks and voices.

#include "framework/core/Sampler/VLCoreSampler.hpp"

#include "framework/core/Sampler/VLCoreSamplerData.hpp"
#include "framework/core/VLNodeFullRendering.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

using VeloraCore::MappedSampleBuffer;
using VeloraCore::SamplerSampleSet;
using VeloraCore::SamplerVoice;

// MARK: Notes

unsigned VLCoreSampler::voiceLimit() const noexcept { return std::clamp(numberOfVoices, 1u, kMaxVoices); }

void VLCoreSampler::playNoteNow(unsigned noteNumber, unsigned velocity, double perNoteAdjustment) noexcept {
    if (noteNumber >= kNoteCount) {
        return;
    }
    Data& d = *data_;
    const bool anotherKeyWasDown = d.pedalLogic.isAnyKeyDown();
    d.pedalLogic.keyDownAction(noteNumber);
    play(noteNumber, velocity, anotherKeyWasDown, perNoteAdjustment);
}

void VLCoreSampler::stopNoteNow(unsigned noteNumber, bool immediate) noexcept {
    if (noteNumber >= kNoteCount) {
        return;
    }
    if (immediate) {
        stop(noteNumber, true);
        return;
    }
    if (data_->pedalLogic.keyUpAction(noteNumber)) {
        stop(noteNumber, false);
    }
}

void VLCoreSampler::sustainPedalNow(bool down) noexcept {
    Data& d = *data_;
    if (down) {
        d.pedalLogic.pedalDown();
        return;
    }
    d.pedalLogic.pedalUpReleasing([this](unsigned note) { stop(note, false); });
}

void VLCoreSampler::releaseAllVoicesNow() noexcept {
    Data& d = *data_;
    d.pedalLogic.keyHeld.fill(false);
    d.pedalLogic.noteActive.fill(false);
    for (SamplerVoice& v : d.voices) {
        if (v.noteNumber >= 0) {
            v.release(loopThruRelease);
        }
    }
}

void VLCoreSampler::play(unsigned noteNumber, unsigned velocity, bool anotherKeyWasDown,
                         double perNoteAdjustment) noexcept {
    Data& d = *data_;
    d.voicesMayStart = true;
    const SamplerSampleSet& set = d.sampleSets.current();
    if (noteNumber >= kNoteCount || stoppingAllVoices || !set.isKeyMapValid || set.sampleList.empty()) {
        return;
    }
    const double keyHz = std::pow(2.0, (static_cast<double>(noteNumber) - 69.0) / 12.0) * keyATuning;
    const auto frequency = static_cast<float>(std::pow(2.0, perNoteAdjustment / 12.0) * keyHz);
    const float volume = static_cast<float>(velocity) / 127.0f;
    const unsigned lookupVelocity = isOSC ? oscWidth : velocity;

    if (isMonophonic) {
        SamplerVoice& v = d.voices[0];
        if (isLegato && anotherKeyWasDown) {
            if (v.noteNumber >= 0) {
                v.restartNewNoteLegato(noteNumber, sampleRate, frequency, isGlideOn, isJunoFilter);
            } else if (MappedSampleBuffer* b = lookupSample(noteNumber, lookupVelocity)) {
                v.start(noteNumber, sampleRate, frequency, volume, b, true, isGlideOn, isJunoFilter);
            }
            return;
        }
        MappedSampleBuffer* b = lookupSample(noteNumber, lookupVelocity);
        if (b == nullptr) {
            return;
        }
        if (v.noteNumber < 0) {
            v.start(noteNumber, sampleRate, frequency, volume, b, isLegato, isGlideOn, isJunoFilter);
        } else {
            v.restartNewNote(noteNumber, sampleRate, frequency, volume, b, isOSC, isLegato, isGlideOn, isJunoFilter);
        }
        return;
    }

    const unsigned limit = voiceLimit();
    for (unsigned i = 0; i < limit; ++i) {
        SamplerVoice& v = d.voices[i];
        if (v.noteNumber == static_cast<std::int32_t>(noteNumber)) {
            if (MappedSampleBuffer* b = lookupSample(noteNumber, lookupVelocity)) {
                v.restartSameNote(volume, b, isOSC);
            }
            return;
        }
    }
    for (unsigned i = 0; i < limit; ++i) {
        SamplerVoice& v = d.voices[i];
        if (v.noteNumber < 0) {
            if (MappedSampleBuffer* b = lookupSample(noteNumber, lookupVelocity)) {
                v.start(noteNumber, sampleRate, frequency, volume, b, isLegato, isGlideOn, isJunoFilter);
            }
            return;
        }
    }
    // Every voice is busy: the note is dropped, no voice is stolen.
}

void VLCoreSampler::stop(unsigned noteNumber, bool immediate) noexcept {
    Data& d = *data_;
    d.voicesMayStart = true; // a monophonic release may go back to a held note
    if (noteNumber >= kNoteCount) {
        return;
    }
    const unsigned limit = voiceLimit();
    SamplerVoice* v = nullptr;
    for (unsigned i = 0; i < limit; ++i) {
        if (d.voices[i].noteNumber == static_cast<std::int32_t>(noteNumber)) {
            v = &d.voices[i];
            break;
        }
    }
    if (v == nullptr) {
        return;
    }
    if (immediate) {
        v->stop();
        return;
    }
    const int k = d.pedalLogic.firstKeyDown();
    if (isMonophonic && k >= 0) {
        // The voice returns to the lowest key still held, at velocity 100 and the note table's pitch.
        const auto key = static_cast<unsigned>(k);
        const float frequency = d.noteFrequencies[key];
        if (isLegato) {
            v->restartNewNoteLegato(key, sampleRate, frequency, isGlideOn, isJunoFilter);
            return;
        }
        MappedSampleBuffer* b = lookupSample(key, isOSC ? oscWidth : 100u);
        if (b == nullptr) {
            return;
        }
        const float volume = 100.0f / 127.0f;
        if (v->noteNumber >= 0) {
            v->restartNewNote(key, sampleRate, frequency, volume, b, isOSC, false, isGlideOn, isJunoFilter);
        } else {
            v->start(key, sampleRate, frequency, volume, b, false, isGlideOn, isJunoFilter);
        }
        return;
    }
    v->release(loopThruRelease);
}

// MARK: Rendering

void VLCoreSampler::beginChunk() noexcept {
    // A new sample set comes first, so notes sent right after a load play from it.
    adoptPendingSampleSet();
    if (data_->renderActive.load(std::memory_order_acquire)) {
        drainCommands();
    }
}

void VLCoreSampler::render(unsigned /*channelCount*/, unsigned sampleCount, float** outBuffers) noexcept {
    if (outBuffers == nullptr || outBuffers[0] == nullptr) {
        return;
    }
    float* left = outBuffers[0];
    float* right = outBuffers[1];
    for (unsigned offset = 0; offset < sampleCount; offset += kChunkFrames) {
        const unsigned frames = std::min(kChunkFrames, sampleCount - offset);
        beginChunk();
        if (right != nullptr) {
            renderChunk(frames, left + offset, right + offset);
        } else {
            // A single output buffer takes the left side only.
            data_->scratch.fill(0.0f);
            renderChunk(frames, left + offset, data_->scratch.data());
        }
    }
}

bool VLCoreSampler::isQuiet() const noexcept {
    const Data& d = *data_;
    return d.soundingVoices == 0 && !d.voicesMayStart && !d.commands.hasCommand() && !d.sampleSets.hasOffer();
}

void VLCoreSampler::skip(unsigned sampleCount) noexcept {
    Data& d = *data_;
    d.vibratoLFO.setFrequency(vibratoFrequency);
    for (unsigned offset = 0; offset < sampleCount; offset += kChunkFrames) d.vibratoLFO.advance();
}

void VLCoreSampler::renderChunk(unsigned frames, float* left, float* right) noexcept {
    Data& d = *data_;
    d.vibratoLFO.setFrequency(vibratoFrequency);
    const float lfo = d.vibratoLFO.nextSample();
    const float pitch = pitchOffset + vibratoDepth * lfo;
    const float cutoff = isFilterEnabled ? cutoffMultiple : -1.0f;
    const auto n = static_cast<int>(frames);
    const unsigned limit = voiceLimit();
    const bool keepsRunOutVoice = isMonophonic && isLegato;
    // Every voice takes the core's choice before the chunk, idle or not, so a voice that
    // starts later starts with it.
    if (restartVoiceLFO != d.restartVoiceLFOGiven) {
        for (SamplerVoice& v : d.voices) v.restartVoiceLFO = restartVoiceLFO;
        d.restartVoiceLFOGiven = restartVoiceLFO;
    }
    // With no voice sounding and none started since the last chunk, no voice has anything to do.
    const bool fullRendering = VLNodeFullRendering::isOn();
    if (d.soundingVoices == 0 && !d.voicesMayStart && !fullRendering) return;
    // Without a note operation since the last chunk no voice has started: only the voices that
    // held a note after it can sound, and they are visited in the order of the whole scan.
    std::uint64_t candidates = d.voicesMayStart || fullRendering ? ~std::uint64_t{0} : d.soundingMask;
    d.voicesMayStart = false;
    std::uint64_t sounding = 0;
    for (; candidates != 0; candidates &= candidates - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(candidates));
        const std::uint64_t bit = std::uint64_t{1} << i;
        SamplerVoice& v = d.voices[i];
        if (v.noteNumber < 0) {
            continue;
        }
        if (i >= limit) {
            // Voices past the limit are not rendered; one still holding a note keeps the count up,
            // so the loop runs as it did before the limit fell.
            sounding |= bit;
            continue;
        }
        if (stoppingAllVoices) {
            v.stop();
            continue;
        }
        if (v.prepToGetSamples(n, masterVolume, pitch, cutoff, keyTracking, cutoffEnvelopeStrength,
                               filterEnvelopeVelocityScaling, linearResonance, pitchADSRSemitones,
                               voiceVibratoDepth, voiceVibratoFrequency, isVintageFilterADSR ? 1.0f : 0.0f,
                               isJunoFilter ? 1.0f : 0.0f, isGlideOn ? 1.0f : 0.0f,
                               static_cast<float>(userCutoff))) {
            v.stop();
            continue;
        }
        if (v.getSamples(n, left, right, isJunoFilter) && !keepsRunOutVoice) {
            // In monophonic legato the voice stays allocated, silent, so legato notes can go on with it.
            v.stop();
        }
        if (v.noteNumber >= 0) sounding |= bit;
    }
    d.soundingMask = sounding;
    d.soundingVoices = static_cast<unsigned>(std::popcount(sounding));
}
