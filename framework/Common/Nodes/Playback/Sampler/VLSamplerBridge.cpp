/*
 * Turns a generic kernel pointer into calls on the sampler core it holds. Each function resolves
 * the core through coreOf and gives up quietly, or returns false, when there is none. Compressed
 * files are first decoded to memory and then take the same loading call as samples already in
 * memory. The loop switch is the exception to direct core calls: it goes through the kernel's
 * setParameter.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerBridge.hpp"

#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLWavPackSample.hpp"

namespace {

// The dynamic_cast yields null both for a null kernel and for another kernel type, so callers need
// one test. The returned core is a member of the kernel and must not be used after the kernel is
// destroyed.
VLCoreSampler* coreOf(VLDSPBase* kernel) noexcept {
    auto* sampler = dynamic_cast<VLSamplerDSP*>(kernel);
    return sampler != nullptr ? &sampler->sampler : nullptr;
}

} // namespace

bool doVLSamplerLoadData(VLDSPBase* kernel, const VLSampleDataDescriptor& descriptor) {
    VLCoreSampler* core = coreOf(kernel);
    return core != nullptr && core->loadSampleData(descriptor);
}

// The core is looked up first, so no file is decoded when there is nowhere to load it.
bool doVLSamplerLoadCompressedFile(VLDSPBase* kernel, const VLSampleFileDescriptor& descriptor) {
    VLCoreSampler* core = coreOf(kernel);
    if (core == nullptr) return false;
    const std::optional<VLWavPackSample> decoded = VLWavPackSample::decode(descriptor.path);
    if (!decoded) return false;
    VLSampleDataDescriptor data;
    data.sampleDescriptor = descriptor.sampleDescriptor;
    data.sampleRate = decoded->sampleRate;
    data.channelCount = decoded->channelCount;
    data.sampleCount = decoded->frameCount;
    // Mono has nothing to interleave: 1 channel gives false, 2 give true.
    data.isInterleaved = decoded->channelCount > 1;
    // This pointer borrows the buffer owned by decoded, which therefore has to stay alive until
    // loadSampleData returns.
    data.data = decoded->samples.data();
    return core->loadSampleData(data);
}

void doVLSamplerUnloadAllSamples(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->unloadAllSamples();
}

void doVLSamplerBeginSampleLoad(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->beginSampleLoad();
}

void doVLSamplerAbandonSampleLoad(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->abandonSampleLoad();
}

void doVLSamplerSetNoteFrequency(VLDSPBase* kernel, std::int32_t noteNumber, float noteFrequency) {
    if (VLCoreSampler* core = coreOf(kernel)) core->setNoteFrequency(noteNumber, noteFrequency);
}

void doVLSamplerBuildSimpleKeyMap(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->buildSimpleKeyMap();
}

void doVLSamplerBuildKeyMap(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->buildKeyMap();
}

void doVLSamplerSetLoopThruRelease(VLDSPBase* kernel, bool value) {
    // Going through setParameter updates the core setting and the kernel's read-back value
    // together. Setting the core alone would leave getParameter reporting the previous state.
    if (coreOf(kernel) != nullptr) kernel->setParameter(VLSamplerParameters::loopThruRelease, value ? 1.0f : 0.0f, false);
}

void doVLSamplerPlayNote(VLDSPBase* kernel, std::uint8_t noteNumber, std::uint8_t velocity, double perNoteAdjustment) {
    if (VLCoreSampler* core = coreOf(kernel)) core->playNote(noteNumber, velocity, perNoteAdjustment);
}

void doVLSamplerStopNote(VLDSPBase* kernel, std::uint8_t noteNumber, bool immediate) {
    if (VLCoreSampler* core = coreOf(kernel)) core->stopNote(noteNumber, immediate);
}

void doVLSamplerStopAllVoices(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->stopAllVoices();
}

void doVLSamplerRestartVoices(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->restartVoices();
}

void doVLSamplerRestartGlobalVibratoLFO(VLDSPBase* kernel) {
    if (VLCoreSampler* core = coreOf(kernel)) core->restartGlobalVibratoLFO();
}

void doVLSamplerSustainPedal(VLDSPBase* kernel, bool down) {
    if (VLCoreSampler* core = coreOf(kernel)) core->sustainPedal(down);
}
