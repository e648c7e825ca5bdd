#include "platform/audiotoolbox/LV2AudioUnit.hpp"

#include "platform/foundation/OSLog.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace platform {

namespace {

constexpr std::size_t kAtomBufferBytes = 16384;
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

const OSLog& hostLog() {
    static const OSLog log("org.velora.platform", "LV2Host");
    return log;
}

bool isAudio(LV2PortInfo::Kind kind) {
    return kind == LV2PortInfo::Kind::audioInput || kind == LV2PortInfo::Kind::audioOutput;
}

} // namespace

// The instances of one allocation and everything their ports point at.
struct LV2AudioUnit::Instances {
    std::vector<LilvInstance*> handles;
    bool perChannel = false;
    std::uint32_t outputChannels = 0;
    std::uint32_t inputChannels = 0;
    std::uint32_t maxFrames = 0;
    std::size_t portCount = 0;
    std::vector<float> controls;                   // instance × port
    std::vector<std::vector<std::uint64_t>> atoms; // instance × port (empty for other ports)
    std::vector<float> inputMemory;                // inputChannels × maxFrames
    std::vector<float> outputMemory;               // outputChannels × maxFrames
    std::vector<float> silence;                    // maxFrames
    std::vector<float> discard;                    // maxFrames
    std::int32_t maxBlockLength = 0;
    std::int32_t minBlockLength = 0;
    float sampleRate = 0.0f;
    std::array<LV2_Options_Option, 4> options{};
    LV2_URID midiEvent = 0, atomSequence = 0, atomChunk = 0;

    ~Instances() {
        for (LilvInstance* handle : handles) {
            lilv_instance_deactivate(handle);
            lilv_instance_free(handle);
        }
    }

    LV2_Atom* atom(std::size_t instance, std::size_t port) {
        auto& buffer = atoms[instance * portCount + port];
        return buffer.empty() ? nullptr : reinterpret_cast<LV2_Atom*>(buffer.data());
    }
};

const std::vector<std::string>& LV2AudioUnit::supportedFeatures() {
    static const std::vector<std::string> features{LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options,
                                                   LV2_BUF_SIZE__boundedBlockLength};
    return features;
}

std::expected<std::shared_ptr<AUAudioUnit>, Error> LV2AudioUnit::make(const AudioComponentDescription& description,
                                                                      std::shared_ptr<LV2World> world,
                                                                      const LV2PluginInfo& plugin) {
    for (const auto& feature : plugin.requiredFeatures) {
        const auto& supported = supportedFeatures();
        if (std::find(supported.begin(), supported.end(), feature) != supported.end()) continue;
        os_log_message(hostLog(), OSLogType::error,
                       "Cannot host " + plugin.name + ": it requires the feature " + feature);
        return std::unexpected(
            Error::withStatus(AUStatus::failedInitialization, plugin.name + " requires the feature " + feature));
    }
    std::shared_ptr<LV2AudioUnit> unit(new LV2AudioUnit(description, std::move(world), plugin));
    if (auto built = unit->build(); !built) return std::unexpected(built.error());
    return unit;
}

LV2AudioUnit::LV2AudioUnit(const AudioComponentDescription& description, std::shared_ptr<LV2World> world,
                           const LV2PluginInfo& plugin)
    : AUAudioUnit(description, 0), world_(std::move(world)), plugin_(plugin) {}

LV2AudioUnit::~LV2AudioUnit() { publish(nullptr); }

std::expected<void, Error> LV2AudioUnit::build() {
    const auto format = AVAudioFormat::standardFormat(44100, 2);
    if (plugin_.audioInputs > 0) {
        auto in = AUAudioUnitBus::create(*format);
        if (!in) return std::unexpected(in.error());
        inputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input, std::vector{*in});
    }
    auto out = AUAudioUnitBus::create(*format);
    if (!out) return std::unexpected(out.error());
    outputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output, std::vector{*out});

    std::vector<AUParameterValues::Parameter> parameters;
    for (const auto& port : plugin_.ports)
        if (port.kind == LV2PortInfo::Kind::controlInput) parameters.push_back({port.index, port.defaultValue});
    auto values = std::make_unique<AUParameterValues>(parameters);
    controlSlots_.assign(plugin_.ports.size(), kNoSlot);
    for (const auto& port : plugin_.ports)
        if (port.kind == LV2PortInfo::Kind::controlInput) controlSlots_[port.index] = *values->indexOf(port.index);
    setParameterValues(std::move(values));
    return {};
}

std::unique_ptr<LV2AudioUnit::Instances> LV2AudioUnit::makeInstances() const {
    auto set = std::make_unique<Instances>();
    const AVAudioFormat& outFormat = (*outputs_)[0]->format();
    set->outputChannels = outFormat.channelCount();
    set->inputChannels = inputs_ ? (*inputs_)[0]->format().channelCount() : 0;
    set->maxFrames = maximumFramesToRender();
    set->portCount = plugin_.ports.size();
    set->perChannel = plugin_.audioInputs == 1 && plugin_.audioOutputs == 1 && set->outputChannels > 1;
    const std::size_t count = set->perChannel ? set->outputChannels : 1;

    auto& urids = LV2URIDMap::shared();
    set->midiEvent = urids.map(LV2_MIDI__MidiEvent);
    set->atomSequence = urids.map(LV2_ATOM__Sequence);
    set->atomChunk = urids.map(LV2_ATOM__Chunk);
    set->maxBlockLength = static_cast<std::int32_t>(set->maxFrames);
    set->sampleRate = static_cast<float>(outFormat.sampleRate());
    const LV2_URID intType = urids.map(LV2_ATOM__Int);
    set->options[0] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType,
                       &set->maxBlockLength};
    set->options[1] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), intType,
                       &set->minBlockLength};
    set->options[2] = {LV2_OPTIONS_INSTANCE, 0, urids.map("http://lv2plug.in/ns/ext/parameters#sampleRate"),
                       sizeof(float), urids.map(LV2_ATOM__Float), &set->sampleRate};
    set->options[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

    LV2_Feature map{LV2_URID__map, urids.mapFeatureData()};
    LV2_Feature unmap{LV2_URID__unmap, urids.unmapFeatureData()};
    LV2_Feature options{LV2_OPTIONS__options, set->options.data()};
    LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&map, &unmap, &options, &bounded, nullptr};

    set->controls.assign(count * set->portCount, 0.0f);
    set->atoms.resize(count * set->portCount);
    set->inputMemory.assign(std::size_t{set->inputChannels} * set->maxFrames, 0.0f);
    set->outputMemory.assign(std::size_t{set->outputChannels} * set->maxFrames, 0.0f);
    set->silence.assign(set->maxFrames, 0.0f);
    set->discard.assign(set->maxFrames, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        LilvInstance* handle = world_->instantiate(plugin_.uri, outFormat.sampleRate(), features);
        if (!handle) {
            os_log_message(hostLog(), OSLogType::error, "Cannot instantiate " + plugin_.name);
            return nullptr;
        }
        set->handles.push_back(handle);
        for (const auto& port : plugin_.ports) {
            const std::size_t at = i * set->portCount + port.index;
            switch (port.kind) {
            case LV2PortInfo::Kind::controlInput:
                set->controls[at] = port.defaultValue;
                [[fallthrough]];
            case LV2PortInfo::Kind::controlOutput:
                lilv_instance_connect_port(handle, port.index, &set->controls[at]);
                break;
            case LV2PortInfo::Kind::atomInput:
            case LV2PortInfo::Kind::atomOutput: {
                set->atoms[at].assign(kAtomBufferBytes / sizeof(std::uint64_t), 0);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(set->atoms[at].data());
                sequence->atom.type = set->atomSequence;
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                lilv_instance_connect_port(handle, port.index, sequence);
                break;
            }
            case LV2PortInfo::Kind::other:
                lilv_instance_connect_port(handle, port.index, port.optional ? nullptr : set->silence.data());
                break;
            default:
                break; // audio ports are connected at each cycle
            }
        }
        lilv_instance_activate(handle);
    }
    return set;
}

void LV2AudioUnit::publish(std::unique_ptr<Instances> next) {
    std::unique_ptr<Instances> old = std::move(owned_);
    owned_ = std::move(next);
    current_.store(owned_.get(), std::memory_order_seq_cst);
    // A render call that still holds the old set finishes with it before it is freed.
    while (old && inUse_.load(std::memory_order_seq_cst) == old.get()) std::this_thread::yield();
}

std::size_t LV2AudioUnit::instanceCount() const noexcept { return owned_ ? owned_->handles.size() : 0; }

std::expected<void, Error> LV2AudioUnit::allocateRenderResources() {
    if (auto base = AUAudioUnit::allocateRenderResources(); !base) return base;
    auto set = makeInstances();
    if (!set) {
        AUAudioUnit::deallocateRenderResources();
        return std::unexpected(Error::withStatus(AUStatus::failedInitialization, "Cannot instantiate " + plugin_.name));
    }
    publish(std::move(set));
    return {};
}

void LV2AudioUnit::deallocateRenderResources() {
    AUAudioUnit::deallocateRenderResources();
    publish(nullptr);
}

void LV2AudioUnit::resetProcessingState() {
    if (!owned_) return;
    if (auto fresh = makeInstances()) publish(std::move(fresh));
}

OSStatus LV2AudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                      AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                      const AURenderEvent* events, AURenderPullInputBlock pullInputBlock) noexcept {
    Instances* set = current_.load(std::memory_order_seq_cst);
    for (;;) {
        inUse_.store(set, std::memory_order_seq_cst);
        Instances* again = current_.load(std::memory_order_seq_cst);
        if (again == set) break;
        set = again;
    }
    struct Release {
        std::atomic<Instances*>& inUse;
        ~Release() { inUse.store(nullptr, std::memory_order_seq_cst); }
    } release{inUse_};

    const std::uint32_t channels = outputData->mNumberBuffers;
    if (!set || frameCount > set->maxFrames || channels == 0 || channels > set->outputChannels) {
        outputData->clear(frameCount);
        return set ? AUStatus::paramErr : noErr;
    }
    std::array<float*, AudioBufferList::kMaxBuffers> out{};
    for (std::uint32_t c = 0; c < channels; ++c) {
        // An output without memory of its own renders into the unit's.
        if (outputData->mBuffers[c].mData == nullptr) {
            outputData->mBuffers[c].mData = set->outputMemory.data() + std::size_t{c} * set->maxFrames;
            outputData->mBuffers[c].mDataByteSize = frameCount * static_cast<std::uint32_t>(sizeof(float));
        }
        out[c] = static_cast<float*>(outputData->mBuffers[c].mData);
    }

    AudioBufferList input;
    if (set->inputChannels > 0) {
        if (!pullInputBlock) return AUStatus::noConnection;
        input.mNumberBuffers = set->inputChannels;
        for (std::uint32_t c = 0; c < set->inputChannels; ++c)
            input.mBuffers[c] = {1, frameCount * static_cast<std::uint32_t>(sizeof(float)),
                                 set->inputMemory.data() + std::size_t{c} * set->maxFrames};
        AudioUnitRenderActionFlags pullFlags = 0;
        if (const OSStatus status = pullInputBlock(&pullFlags, timestamp, frameCount, 0, &input); status != noErr)
            return status;
    }
    auto inputChannel = [&](std::uint32_t c) -> float* {
        if (set->inputChannels == 0) return set->silence.data();
        return input.channel(std::min(c, set->inputChannels - 1));
    };

    const AUParameterValues* values = parameterValues();
    const auto cycleStart = static_cast<AUEventSampleTime>(timestamp->mSampleTime);
    for (std::size_t i = 0; i < set->handles.size(); ++i) {
        LilvInstance* handle = set->handles[i];
        std::uint32_t audioIn = 0, audioOut = 0;
        for (const auto& port : plugin_.ports) {
            const std::size_t at = i * set->portCount + port.index;
            if (port.kind == LV2PortInfo::Kind::controlInput) {
                set->controls[at] = values->value(controlSlots_[port.index]);
            } else if (isAudio(port.kind)) {
                const bool in = port.kind == LV2PortInfo::Kind::audioInput;
                const std::uint32_t n = set->perChannel ? static_cast<std::uint32_t>(i) : (in ? audioIn : audioOut);
                float* buffer = in ? inputChannel(n) : (n < channels ? out[n] : set->discard.data());
                lilv_instance_connect_port(handle, port.index, buffer);
                (in ? audioIn : audioOut) += 1;
            } else if (port.kind == LV2PortInfo::Kind::atomInput) {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(set->atom(i, port.index));
                lv2_atom_sequence_clear(sequence);
                sequence->atom.type = set->atomSequence;
                if (!port.midiEvents) continue;
                for (const AURenderEvent* e = events; e; e = e->head.next) {
                    if (e->head.eventType != AURenderEventType::MIDI) continue;
                    struct {
                        LV2_Atom_Event event;
                        std::uint8_t bytes[4];
                    } midi{};
                    const AUEventSampleTime frame =
                        std::clamp<AUEventSampleTime>(e->MIDI.eventSampleTime - cycleStart, 0, frameCount - 1);
                    midi.event.time.frames = frame;
                    midi.event.body.type = set->midiEvent;
                    midi.event.body.size = std::min<std::uint32_t>(e->MIDI.length, 3);
                    std::memcpy(midi.bytes, e->MIDI.data, midi.event.body.size);
                    lv2_atom_sequence_append_event(sequence, kAtomBufferBytes - sizeof(LV2_Atom), &midi.event);
                }
            } else if (port.kind == LV2PortInfo::Kind::atomOutput) {
                LV2_Atom* atom = set->atom(i, port.index);
                atom->type = set->atomChunk;
                atom->size = kAtomBufferBytes - sizeof(LV2_Atom);
            }
        }
        lilv_instance_run(handle, frameCount);
    }
    // Channels past a single instance's last output repeat that output; without outputs they are silent.
    if (plugin_.audioOutputs == 0) outputData->clear(frameCount);
    else if (!set->perChannel)
        for (std::uint32_t c = plugin_.audioOutputs; c < channels; ++c)
            std::memcpy(out[c], out[plugin_.audioOutputs - 1], frameCount * sizeof(float));
    return noErr;
}

} // namespace platform
