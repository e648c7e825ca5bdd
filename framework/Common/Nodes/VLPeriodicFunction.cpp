#include "framework/Common/Nodes/VLPeriodicFunction.hpp"

#include <cmath>

namespace {

// A source without inputs that renders silence.
class SilentSource : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    std::string description() const override { return "VLPeriodicFunction"; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        output.clear(cycle.frameCount);
    }
};

} // namespace

VLPeriodicFunction::VLPeriodicFunction(double frequency)
    : VLNode(std::make_shared<SilentSource>(), false),
      frequency_(std::isfinite(frequency) && frequency > 0 ? frequency : 1.0) {}
