#pragma once

#include "app/Audio/DvxInstrument.hpp"

#include "support/NodeGraph.hpp"

#include <memory>

// A fresh offline engine with a new instrument on it; `startRendering` routes the instrument's
// last node to the output, as the shell does, and starts the engine.
class InstrumentFixture : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        instrument = std::make_shared<DvxInstrument>();
    }
    void TearDown() override {
        instrument.reset();
        NodeGraph::TearDown();
    }
    void startRendering() { play(instrument->lastNode()->avAudioUnitOrNode()); }

    // The platform node a connection into `node` lands on.
    static std::shared_ptr<AVAudioNode> inputOf(const std::shared_ptr<VLInput>& node) { return node->inputNode(); }

    std::shared_ptr<DvxInstrument> instrument;
};
