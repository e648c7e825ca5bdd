/*
 * Drives an audio engine offline and feeds its input node a computed sine. Each render call asks
 * the engine for cycles of output, and the input block fills a buffer whenever the engine pulls. A
 * running frame counter carries the tone's phase from one pull to the next and across render
 * calls.
 */
#include "support/ToneInputEngine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace testkit {

ToneInputEngine::ToneInputEngine(double sampleRate, double hz, float peak)
    : engine_(std::make_shared<AVAudioEngine>()), format_(*AVAudioFormat::standardFormat(sampleRate, 2)), hz_(hz),
      peak_(peak) {
    EXPECT_TRUE(engine_->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format_, kMaximumFrames));
    input_ = AVAudioPCMBuffer::create(format_, kMaximumFrames);
    output_ = AVAudioPCMBuffer::create(format_, kMaximumFrames);
    // The block captures `this` and hands out the buffer list of input_, so the object must stay
    // in place while the engine can pull; the samples are overwritten by the next pull.
    engine_->inputNode()->setManualRenderingInputPCMFormat(format_, [this](AVAudioFrameCount frames) {
        for (AVAudioFrameCount f = 0; f < frames; ++f) {
            const float value = inputSample(inputFrame_ + f);
            input_->floatChannelData()[0][f] = value;
            input_->floatChannelData()[1][f] = value;
        }
        inputFrame_ += frames;
        input_->setFrameLength(frames);
        return &input_->audioBufferList();
    });
}

ToneInputEngine::~ToneInputEngine() { engine_->stop(); }

float ToneInputEngine::inputSample(std::int64_t frame) const noexcept {
    return static_cast<float>(peak_ * std::sin(2.0 * std::numbers::pi * hz_ * static_cast<double>(frame) /
                                               format_.sampleRate()));
}

// A second call on a running engine succeeds without starting it again.
bool ToneInputEngine::start() { return engine_->isRunning() || engine_->start().has_value(); }

std::vector<float> ToneInputEngine::render(std::uint32_t frames, std::uint32_t cycle) {
    std::vector<float> out;
    out.reserve(frames);
    for (std::uint32_t done = 0; done < frames;) {
        // Takes the smallest of the cycle, the remainder and the buffer capacity: 1000 frames in
        // cycles of 512 render as 512 and 488. `cycle` must be above 0 or the loop would not
        // advance.
        const std::uint32_t n = std::min({cycle, frames - done, kMaximumFrames});
        const auto status = engine_->renderOffline(n, *output_);
        EXPECT_TRUE(status.has_value());
        out.insert(out.end(), output_->floatChannelData()[0], output_->floatChannelData()[0] + n);
        done += n;
    }
    return out;
}

} // namespace testkit
