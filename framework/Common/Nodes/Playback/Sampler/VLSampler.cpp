/*
 * Turns calls on the node into calls on its audio unit and on the kernel behind that unit.
 * Settings live in values_, indexed by parameter address; creation fills that table first, then
 * instantiates the unit, caches the tree's parameter handles and pushes the values. Later writes
 * go through setRamped, setDirect or setFlag, which send a changed value on its way and then store
 * it. Sample loading, key maps and note commands bypass the table and go straight to the bridge
 * functions with the kernel pointer.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerBridge.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <limits>
#include <vector>

// The function-local static is initialized on first use, so the returned reference stays valid for
// the life of the program.
const AudioComponentDescription& VLSampler::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("VLss");
    return description;
}

std::shared_ptr<VLSampler> VLSampler::create(const Settings& settings) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<VLSampler> node(new VLSampler());
    node->rampDuration_ = VLSettings::rampDuration();
    node->values_[P::masterVolume] = settings.masterVolume;
    node->values_[P::pitchBend] = settings.pitchBend;
    node->values_[P::vibratoDepth] = settings.vibratoDepth;
    node->values_[P::vibratoFrequency] = settings.vibratoFrequency;
    node->values_[P::voiceVibratoDepth] = settings.voiceVibratoDepth;
    node->values_[P::voiceVibratoFrequency] = settings.voiceVibratoFrequency;
    node->values_[P::filterCutoff] = settings.filterCutoff;
    node->values_[P::filterStrength] = settings.filterStrength;
    node->values_[P::filterResonance] = settings.filterResonance;
    node->values_[P::attackDuration] = settings.attackDuration;
    node->values_[P::holdDuration] = settings.holdDuration;
    node->values_[P::decayDuration] = settings.decayDuration;
    node->values_[P::sustainLevel] = settings.sustainLevel;
    node->values_[P::releaseHoldDuration] = settings.releaseHoldDuration;
    node->values_[P::releaseDuration] = settings.releaseDuration;
    // Switches share the numeric table with the other settings: true is stored as 1.0, false as
    // 0.0, and the getters read anything but 0.0 as true.
    node->values_[P::restartVoiceLFO] = settings.restartVoiceLFO ? 1.0 : 0.0;
    node->values_[P::filterEnable] = settings.filterEnable ? 1.0 : 0.0;
    node->values_[P::filterAttackDuration] = settings.filterAttackDuration;
    node->values_[P::filterDecayDuration] = settings.filterDecayDuration;
    node->values_[P::filterSustainLevel] = settings.filterSustainLevel;
    node->values_[P::filterReleaseDuration] = settings.filterReleaseDuration;
    node->values_[P::pitchAttackDuration] = settings.pitchAttackDuration;
    node->values_[P::pitchDecayDuration] = settings.pitchDecayDuration;
    node->values_[P::pitchSustainLevel] = settings.pitchSustainLevel;
    node->values_[P::pitchReleaseDuration] = settings.pitchReleaseDuration;
    node->values_[P::pitchADSRSemitones] = settings.pitchADSRSemitones;
    node->values_[P::glideRate] = settings.glideRate;
    node->values_[P::loopThruRelease] = settings.loopThruRelease ? 1.0 : 0.0;
    node->values_[P::monophonic] = settings.isMonophonic ? 1.0 : 0.0;
    node->values_[P::legato] = settings.isLegato ? 1.0 : 0.0;
    node->values_[P::isOSC] = settings.isOSC ? 1.0 : 0.0;
    node->values_[P::oscWidth] = settings.oscWidth;
    node->values_[P::isVintageFilterADSR] = settings.isVintageFilterADSR ? 1.0 : 0.0;
    node->values_[P::isJunoFilter] = settings.isJunoFilter ? 1.0 : 0.0;
    node->values_[P::isGlideOn] = settings.isGlideOn ? 1.0 : 0.0;
    node->values_[P::userCutoff] = settings.userCutoff;
    node->values_[P::keyATuning] = settings.keyATuning;
    node->values_[P::numberOfVoices] = settings.numberOfVoices;
    node->values_[P::keyTracking] = settings.keyTrackingFraction;
    node->values_[P::filterEnvelopeVelocityScaling] = settings.filterEnvelopeVelocityScaling;
    // Registration has to come first, because a component can be instantiated only once its
    // description is registered.
    registerComponent();
    node->internalAU_ = instantiateNodeUnit<VLSamplerAudioUnit>(node, ComponentDescription(), nullptr);
    VLSamplerAudioUnit* unit = node->internalAU_.get();
    if (unit == nullptr || !unit->parameterTree()) {
        VLLog(std::string("Parameter Tree Failed"));
        // The node is returned rather than null: its settings can still be read and set, but its
        // parameter handles stay empty, so setRamped just stores.
        return node;
    }
    const AUParameterTree& tree = *unit->parameterTree();
    // Handles are looked up by identifier but stored by address, which lets the setters index them
    // directly.
    for (const VLNodeParameter& row : P::tree) node->parameters_[row.address] = tree[row.identifier];
    // The values are sent to the unit directly because the setters would send nothing here:
    // values_ already holds these numbers, and they skip a value equal to the stored one.
    for (P::Address address : P::nodePushOrder)
        unit->setParameterImmediatelyWithAddress(address, static_cast<float>(node->values_[address]));
    return node;
}

std::shared_ptr<VLSampler> VLSampler::create() { return create(Settings()); }

// The array has P::rampDuration entries, so that address and those above it give null instead of
// reading past the end.
std::shared_ptr<AUParameter> VLSampler::parameter(AUParameterAddress address) const {
    return address < parameters_.size() ? parameters_[address] : nullptr;
}

// Unlike the other setters, this one does not compare with the stored value, so setting the same
// duration again still reaches the unit.
void VLSampler::setRampDuration(double seconds) {
    if (internalAU_) {
        internalAU_->setNumber(P::rampDuration, seconds);
        internalAU_->setParameterWithAddress(P::rampDuration, static_cast<float>(seconds));
    }
    rampDuration_ = seconds;
}

// Sends the change through the tree's parameter object. The comparison must precede the store, or
// no change would ever be seen. The address is not range-checked and must be below
// P::rampDuration.
void VLSampler::setRamped(AUParameterAddress address, double value) {
    if (value != values_[address] && internalAU_ && parameters_[address])
        parameters_[address]->setValue(static_cast<AUValue>(value));
    values_[address] = value;
}

// Writes to the unit itself, not through a cached parameter handle, so it needs only the unit. The
// kernel's copy is narrowed to float while values_ keeps the full double.
void VLSampler::setDirect(AUParameterAddress address, double value) {
    if (value != values_[address] && internalAU_) {
        internalAU_->setNumber(address, value);
        internalAU_->setParameterWithAddress(address, static_cast<float>(value));
    }
    values_[address] = value;
}

void VLSampler::setFlag(AUParameterAddress address, bool value) {
    setDirect(address, value ? 1.0 : 0.0);
}

bool VLSampler::loadVLAudioFile(const VLSampleDescriptor& descriptor, VLAudioFile& file) {
    if (!internalAU_) return false;
    const std::int64_t frames = file.samplesCount();
    // Checked before the casts below: a negative count would become a huge std::size_t, and one
    // above 2147483647 would not fit the descriptor's sampleCount.
    if (frames < 0 || frames > std::numeric_limits<std::int32_t>::max()) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                "Cannot load " + file.fileNamePlusExtension() + ": its " + std::to_string(frames) +
                    " frames do not fit a 32-bit count");
        return false;
    }
    const auto& channels = file.floatChannelData();
    if (!channels || channels->empty()) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                "Cannot load " + file.fileNamePlusExtension() + ": its samples cannot be read");
        return false;
    }
    // Channels are laid end to end, not interleaved: two channels of three frames become L0 L1 L2
    // R0 R1 R2.
    std::vector<float> planar;
    planar.reserve(channels->size() * static_cast<std::size_t>(frames));
    for (const std::vector<float>& channel : *channels) {
        const std::size_t n = std::min(channel.size(), static_cast<std::size_t>(frames));
        planar.insert(planar.end(), channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(n));
        // Pads a short channel with silence so that each one fills exactly `frames` slots. With 4
        // frames and a channel of 3 samples, n is 3 and one zero is added; without it the next
        // channel would start one slot early.
        planar.resize(planar.size() + (static_cast<std::size_t>(frames) - n), 0.0f);
    }
    VLSampleDataDescriptor data;
    data.sampleDescriptor = descriptor;
    data.sampleRate = static_cast<float>(file.sampleRate());
    data.isInterleaved = false;
    data.channelCount = static_cast<std::int32_t>(file.channelCount());
    data.sampleCount = static_cast<std::int32_t>(frames);
    // Points into the local vector, so the address is good only until this method returns.
    data.data = planar.data();
    return doVLSamplerLoadData(kernel(), data);
}

void VLSampler::stopAllVoices() { doVLSamplerStopAllVoices(kernel()); }
void VLSampler::restartGlobalVibrato() { doVLSamplerRestartGlobalVibratoLFO(kernel()); }
void VLSampler::restartVoices() { doVLSamplerRestartVoices(kernel()); }
bool VLSampler::loadRawSampleData(const VLSampleDataDescriptor& d) { return doVLSamplerLoadData(kernel(), d); }
bool VLSampler::loadCompressedSampleFile(const VLSampleFileDescriptor& d) {
    return doVLSamplerLoadCompressedFile(kernel(), d);
}
void VLSampler::unloadAllSamples() { doVLSamplerUnloadAllSamples(kernel()); }

void VLSampler::beginSampleLoad() { doVLSamplerBeginSampleLoad(kernel()); }

void VLSampler::abandonSampleLoad() { doVLSamplerAbandonSampleLoad(kernel()); }
void VLSampler::setNoteFrequency(std::uint8_t noteNumber, double frequency) {
    doVLSamplerSetNoteFrequency(kernel(), noteNumber, static_cast<float>(frequency));
}
void VLSampler::buildSimpleKeyMap() { doVLSamplerBuildSimpleKeyMap(kernel()); }
void VLSampler::buildKeyMap() { doVLSamplerBuildKeyMap(kernel()); }
void VLSampler::setLoop(bool thruRelease) { doVLSamplerSetLoopThruRelease(kernel(), thruRelease); }
// Shares its bridge call with stop(); the final argument, true here and false there, is what
// separates an immediate stop from a normal release.
void VLSampler::silence(std::uint8_t noteNumber) { doVLSamplerStopNote(kernel(), noteNumber, true); }
void VLSampler::sustainPedal(bool pedalDown) { doVLSamplerSustainPedal(kernel(), pedalDown); }

// The channel argument is unnamed because it plays no part: the same note on any channel reaches
// the kernel identically.
void VLSampler::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t, double perNoteAdjustment) {
    if (noteNumber >= 128) return;
    doVLSamplerPlayNote(kernel(), noteNumber, velocity, perNoteAdjustment);
}

void VLSampler::stop(std::uint8_t noteNumber) { doVLSamplerStopNote(kernel(), noteNumber, false); }
