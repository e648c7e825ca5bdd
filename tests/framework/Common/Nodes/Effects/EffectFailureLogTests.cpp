/*
 * This test makes the creation of each listed effect go wrong in two ways and checks that the log
 * line names that effect's own source file and initialiser. A table from members() supplies, per
 * effect, the expected names, the component description and a function that builds the node. The
 * test sets a fault for the description, builds the node, clears the fault and searches the
 * captured log. The fault is held statically by AUAudioUnit, so set, build and clear must stay in
 * that order.
 */
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelay.hpp"
#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelay.hpp"
#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusher.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipper.hpp"
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessor.hpp"
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortion.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressor.hpp"
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelope.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPanner.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWah.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorus.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlanger.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaser.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremolo.hpp"
#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifter.hpp"
#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverb.hpp"

#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using EffectFailureLogs = testkit::NodeGraph;

// One effect member: its own source file, the initialiser its failure lines name, its
// description and a construction with its defaults.
struct Member {
    std::string file;
    // Taken from the node class itself, so a renamed initialiser does not need a change in this
    // table.
    std::string initialiser;
    AudioComponentDescription description;
    // A function and not a finished node, because the fault has to be in place before construction
    // begins.
    std::function<std::shared_ptr<VLNode>()> make;
    bool hasParameters = true; // a member without any looks nothing up and logs no tree failure
};

// Fills a row for an effect with parameters, leaving hasParameters at its default of true. The one
// effect without parameters is therefore written out by hand in the list.
template <class Node>
Member member(const std::string& file, std::function<std::shared_ptr<VLNode>()> make) {
    return {file, Node::kInitialiser, Node::ComponentDescription(), std::move(make)};
}

// File names are given as text because they are what the log must contain; a new effect needs its
// own row here to be covered.
std::vector<Member> members() {
    // The auto-panner and the tremolo are built with a table, so their lambdas capture this
    // pointer and keep the table alive after the function returns. The other rows use the defaults
    // of create().
    const auto table = std::make_shared<VLTable>(std::vector<float>(4096, 0.5f));
    return {
        member<VLStereoDelay>("VLStereoDelay.cpp", [] { return VLStereoDelay::create(); }),
        member<VLVariableDelay>("VLVariableDelay.cpp", [] { return VLVariableDelay::create(); }),
        member<VLBitCrusher>("VLBitCrusher.cpp", [] { return VLBitCrusher::create(); }),
        member<VLClipper>("VLClipper.cpp", [] { return VLClipper::create(); }),
        member<VLBrontalGuitarProcessor>("VLBrontalGuitarProcessor.cpp", [] { return VLBrontalGuitarProcessor::create(); }),
        member<VLTanhDistortion>("VLTanhDistortion.cpp", [] { return VLTanhDistortion::create(); }),
        member<VLDynamicRangeCompressor>("VLDynamicRangeCompressor.cpp", [] { return VLDynamicRangeCompressor::create(); }),
        member<VLVexmorCompressor>("VLVexmorCompressor.cpp", [] { return VLVexmorCompressor::create(); }),
        member<VLAmplitudeEnvelope>("VLAmplitudeEnvelope.cpp", [] { return VLAmplitudeEnvelope::create(); }),
        member<VLAutoPanner>("VLAutoPanner.cpp", [table] { return VLAutoPanner::create(nullptr, 10, 1, table); }),
        member<VLAutoWah>("VLAutoWah.cpp", [] { return VLAutoWah::create(); }),
        member<VLChorus>("VLChorus.cpp", [] { return VLChorus::create(); }),
        member<VLFlanger>("VLFlanger.cpp", [] { return VLFlanger::create(); }),
        member<VLPhaser>("VLPhaser.cpp", [] { return VLPhaser::create(); }),
        member<VLTremolo>("VLTremolo.cpp", [table] { return VLTremolo::create(nullptr, 10, 1, table); }),
        member<VLPitchShifter>("VLPitchShifter.cpp", [] { return VLPitchShifter::create(); }),
        {"VLChowningReverb.cpp", VLChowningReverb::kInitialiser, VLChowningReverb::ComponentDescription(),
         [] { return VLChowningReverb::create(); }, false},
        member<VLCombFilterReverb>("VLCombFilterReverb.cpp", [] { return VLCombFilterReverb::create(); }),
        member<VLCostelloReverb>("VLCostelloReverb.cpp", [] { return VLCostelloReverb::create(); }),
        member<VLFlatFrequencyResponseReverb>("VLFlatFrequencyResponseReverb.cpp",
                                              [] { return VLFlatFrequencyResponseReverb::create(); }),
        member<VLZitaReverb>("VLZitaReverb.cpp", [] { return VLZitaReverb::create(); }),
    };
}

// Searches for a part of a message, since a log line goes on after the text that the test can
// predict.
bool loggedAt(const platform::CapturedLog& log, const std::string& text) {
    const auto messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

TEST_F(EffectFailureLogs, NameTheMembersOwnFileAndInitialiser) {
    for (const Member& m : members()) {
        // Adds the file name to any failure, which would otherwise not show which row of the loop
        // it came from.
        SCOPED_TRACE(m.file);
        // Builds the fixed part of the location, such as " (VLChorus.cpp:" followed by the
        // initialiser and a colon. It stops there, so the test does not depend on what the line
        // contains next.
        const std::string at = " (" + m.file + ":" + m.initialiser + ":";
        {
            // Each block captures its own log, so a line from the first failure cannot satisfy the
            // check for the second.
            platform::CapturedLog log;
            AUAudioUnit::setInstantiationFault(m.description, AUInstantiationFault::noParameterTree);
            auto node = m.make();
            // Cleared straight after the build, because a fault left behind would also hit later
            // constructions of the same effect.
            AUAudioUnit::setInstantiationFault(m.description, AUInstantiationFault::none);
            // Comparing with hasParameters tests both directions: the line must appear for an
            // effect that has parameters and must be absent for the one that has none.
            EXPECT_EQ(loggedAt(log, "Parameter Tree Failed" + at), m.hasParameters) << "a unit without a tree";
        }
        {
            // A platform that delivers the unit late finds the node gone.
            platform::CapturedLog log;
            // With this fault the unit is not delivered during construction but waits until the
            // deferred instantiations are run.
            AUAudioUnit::setInstantiationFault(m.description, AUInstantiationFault::deferred);
            auto node = m.make();
            AUAudioUnit::setInstantiationFault(m.description, AUInstantiationFault::none);
            // Drops the test's reference before the completion runs. If this came after the next
            // line, the completion would still find the node and the expected message would not be
            // logged.
            node.reset();
            AUAudioUnit::runDeferredInstantiations();
            EXPECT_TRUE(loggedAt(log, "Error: self is nil" + at)) << "a late completion";
        }
    }
}

} // namespace
