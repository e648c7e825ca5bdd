#pragma once

#include "framework/Common/Internals/ManagerFixture.hpp"
#include "platform/audioplot/AudioPlotView.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/Waiting.hpp"

#include <cmath>
#include <numbers>

namespace ui_test {

// A source of unit sines, each at the centre of one bin of an n-point transform, or
// of a ramp rising by 1/2048 a frame from 0 (no bins); channels after the first carry
// the signal times `otherChannels`.
class TestSignal : public AVAudioNode {
public:
    TestSignal(std::vector<int> bins, int n, float otherChannels = 1)
        : bins_(std::move(bins)), n_(n), otherChannels_(otherChannels) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    static float ramp(std::int64_t frame) { return static_cast<float>(frame % 2048) / 2048.0f; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            const std::int64_t t = cycle.sampleTime + f;
            double v = bins_.empty() ? ramp(t) : 0.0;
            for (int bin : bins_) v += std::sin(2.0 * std::numbers::pi * bin * static_cast<double>(t) / n_);
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
                output.channel(c)[f] = static_cast<float>(c == 0 ? v : v * otherChannels_);
        }
    }

private:
    std::vector<int> bins_;
    int n_;
    float otherChannels_;
};

// A fresh facade engine whose output is a test signal.
class PlotFixture : public ManagerFixture {
protected:
    std::shared_ptr<VLNode> playSignal(std::vector<int> bins = {}, int n = 1024, float otherChannels = 1) {
        auto node = std::make_shared<VLNode>(std::make_shared<TestSignal>(std::move(bins), n, otherChannels), true);
        VLManager::setOutput(node);
        return node;
    }
    void render(AVAudioFrameCount frames) {
        for (AVAudioFrameCount done = 0; done < frames; done += 256) renderOffline(std::min<AVAudioFrameCount>(256, frames - done));
    }
    static bool waitForValues(const AudioPlotView& plot, std::size_t count) {
        return RunLoop::main().runUntil([&] { return plot.plottedValues().size() == count; },
                                        testkit::kHungTestSeconds);
    }
    static bool tapped(const std::shared_ptr<VLNode>& node) { return node->avAudioUnitOrNode()->hasTap(0); }
};

} // namespace ui_test
