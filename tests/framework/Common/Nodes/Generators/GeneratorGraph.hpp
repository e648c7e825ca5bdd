#pragma once

#include "support/NodeGraph.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/AUParameterTree.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace gentest {

// The mixing tests' offline engine, with what generator node tests add: collecting rendered
// channels and recording the values a unit's tree passes on.
class GeneratorGraph : public testkit::NodeGraph {
protected:
    using Sent = std::vector<std::pair<AUParameterAddress, AUValue>>;

    static void append(const std::shared_ptr<AVAudioPCMBuffer>& buffer, std::vector<float>& left,
                       std::vector<float>& right) {
        const float* const* data = buffer->floatChannelData();
        left.insert(left.end(), data[0], data[0] + buffer->frameLength());
        right.insert(right.end(), data[1], data[1] + buffer->frameLength());
    }

    // Every value set through `unit`'s tree from now on, in order.
    static std::shared_ptr<Sent> observe(AUAudioUnit& unit) {
        auto sent = std::make_shared<Sent>();
        unit.parameterTree()->tokenByAddingParameterObserver(
            [sent](AUParameterAddress a, AUValue v) { sent->emplace_back(a, v); });
        return sent;
    }
};

} // namespace gentest
