#pragma once

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/GeneratedSamples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace testkit {

// Attaches `source` and `node` to `engine` and connects source -> node -> output in `format`.
inline void chainToOutput(AVAudioEngine& engine, const std::shared_ptr<AVAudioNode>& source,
                          const std::shared_ptr<AVAudioNode>& node, const AVAudioFormat& format) {
    engine.attach(source);
    engine.attach(node);
    engine.connect(source, node, format);
    engine.connect(node, engine.outputNode(), format);
}

// Renders one offline cycle of `frames` into `buffer`; the largest magnitude of its first two
// channels.
inline float renderedStereoPeak(AVAudioEngine& engine, AVAudioPCMBuffer& buffer, AVAudioFrameCount frames) {
    EXPECT_TRUE(engine.renderOffline(frames, buffer).has_value());
    return std::max(peak(buffer.floatChannelData()[0], frames), peak(buffer.floatChannelData()[1], frames));
}

} // namespace testkit
