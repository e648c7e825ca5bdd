/*
 * Measures the level of up to two channels on each buffer from a platform tap and keeps the
 * results in a shared pair of atomics. The block that start installs writes them on the tap
 * thread, and the amplitude getters read them without a lock. isStarted_ is set before the node is
 * checked, so it can be true with no platform tap installed.
 */
#include "framework/Common/Taps/AmplitudeTap/VLAmplitudeTap.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/VectorMath.hpp"

namespace {

// The input's platform node when it is attached to an engine.
std::shared_ptr<AVAudioNode> attachedNode(const std::shared_ptr<VLNode>& input) {
    if (!input) return nullptr;
    auto node = input->avAudioUnitOrNode();
    return node && node->engine() ? node : nullptr;
}

} // namespace

VLAmplitudeTap::VLAmplitudeTap(std::shared_ptr<VLNode> input, std::uint32_t bufferSize) : bufferSize_(bufferSize) {
    zeroAmplitudes();
    setInput(std::move(input));
}

VLAmplitudeTap::~VLAmplitudeTap() {
    // Inside a destructor the virtual call resolves to this class's own stop, even when a subclass
    // overrides it.
    if (isStarted_) stop();
}

void VLAmplitudeTap::zeroAmplitudes() {
    (*amp_)[0].store(0.0f, std::memory_order_relaxed);
    (*amp_)[1].store(0.0f, std::memory_order_relaxed);
}

void VLAmplitudeTap::setBus(int bus) {
    bus_ = bus;
    if (!isStarted_) return;
    removeTap();
    isStarted_ = false;
    zeroAmplitudes();
    start();
}

void VLAmplitudeTap::setInput(std::shared_ptr<VLNode> input) {
    if (input == input_) return;
    if (isStarted_) {
        // stop removes the tap from the node in input_, so it must run before input_ is replaced.
        // With a null input, start returns at once and the tap is left stopped.
        stop();
        input_ = std::move(input);
        start();
    } else {
        input_ = std::move(input);
    }
}

// The two loads are independent, so the mean can mix values of successive buffers. Left 0.5 and
// right 0.25 give 0.375.
float VLAmplitudeTap::amplitude() const { return (leftAmplitude() + rightAmplitude()) * 0.5f; }

float VLAmplitudeTap::leftAmplitude() const { return (*amp_)[0].load(std::memory_order_relaxed); }

float VLAmplitudeTap::rightAmplitude() const { return (*amp_)[1].load(std::memory_order_relaxed); }

void VLAmplitudeTap::start() {
    if (!input_ || isStarted_) return;
    isStarted_ = true;
    // AVAudioNode accepts one tap per bus, so one already there has to go first.
    removeTap();
    auto node = attachedNode(input_);
    if (!node) {
        VLLog("The tapped node isn't attached to the engine");
        return;
    }
    // The block holds only the two values, so a buffer delivered late never reaches a
    // destroyed tap.
    node->installTap(static_cast<AVAudioNodeBus>(bus_), bufferSize_, VLSettings::audioFormat(),
                     [amp = amp_](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
                         if (!buffer || !buffer->floatChannelData()) return;
                         // amp_ has two slots, so further channels are ignored; a mono buffer
                         // leaves the right value as it was.
                         const AVAudioChannelCount channels = std::min<AVAudioChannelCount>(buffer->channelCount(), 2);
                         for (AVAudioChannelCount c = 0; c < channels; ++c) {
                             float rms = 0.0f;
                             vDSP_rmsqv(buffer->floatChannelData()[c], 1, &rms, buffer->frameLength());
                             (*amp)[c].store(rms, std::memory_order_relaxed);
                         }
                     });
}

void VLAmplitudeTap::stop() {
    removeTap();
    isStarted_ = false;
    // Zeroed after the removal, otherwise a buffer delivered in between would leave its level
    // behind.
    zeroAmplitudes();
}

void VLAmplitudeTap::removeTap() {
    auto node = attachedNode(input_);
    if (!node) {
        VLLog("The tapped node isn't attached to the engine");
        return;
    }
    node->removeTap(static_cast<AVAudioNodeBus>(bus_));
}

void VLAmplitudeTap::dispose() {
    if (isStarted_) stop();
    setInput(nullptr);
}
