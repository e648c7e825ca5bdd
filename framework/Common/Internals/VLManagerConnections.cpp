/*
 * Changes the engine's node graph in a way that also works while it runs. A connect call attaches
 * loose nodes, gives an inputless source mixer a temporary silent input, makes the real connection
 * and then lets TemporaryUnits remove the helpers. The multi-point form also grows target mixers
 * up to the requested bus first. printConnections reads the same graph backwards from the output
 * node and logs it.
 */
#include "framework/Common/Internals/VLManager.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioUnitSampler.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

// A node that already belongs to an engine is left alone; only one without an engine is attached.
void attachIfLoose(const std::shared_ptr<AVAudioNode>& node) {
    if (node && !node->engine()) VLManager::engine()->attach(node);
}

// Temporary silent units that keep a running mixer fed while connections change.
// They are disconnected and detached again once the connection is made, so
// repeated connections leave no nodes behind.
class TemporaryUnits {
public:
    ~TemporaryUnits() {
        auto engine = VLManager::engine();
        for (auto& unit : units_) {
            // A unit that was made but never attached, or whose engine has since been replaced, is
            // skipped, as the current engine does not own it.
            if (unit->engine() == engine) {
                engine->disconnectNodeOutput(unit);
                engine->detach(unit);
            }
        }
    }
    // Creates and remembers the unit but does not attach it; that is left to the caller.
    std::shared_ptr<AVAudioUnitSampler> make() {
        auto unit = std::make_shared<AVAudioUnitSampler>();
        units_.push_back(unit);
        return unit;
    }

private:
    std::vector<std::shared_ptr<AVAudioUnitSampler>> units_;
};

// A running engine's mixer without any input gets a temporary one before it is
// connected onward.
void feedInputlessMixer(const std::shared_ptr<AVAudioNode>& source, TemporaryUnits& temporaries) {
    auto* mixer = dynamic_cast<AVAudioMixerNode*>(source.get());
    auto engine = VLManager::engine();
    if (!mixer || !engine->isRunning()) return;
    // One connected bus is enough to leave the mixer as it is.
    for (AVAudioNodeBus bus = 0; bus < mixer->numberOfInputs(); ++bus)
        if (engine->inputConnectionPoint(source, bus)) return;
    auto unit = temporaries.make();
    engine->attach(unit);
    engine->connect(unit, source, VLSettings::audioFormat());
}

} // namespace

void VLManager::connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                        const std::optional<AVAudioFormat>& format) {
    connect(source, destination, 0, 0, format);
}

void VLManager::connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                        AVAudioNodeBus fromBus, AVAudioNodeBus toBus, const std::optional<AVAudioFormat>& format) {
    // A missing end makes the call do nothing, without a log entry or an error.
    if (!source || !destination) return;
    attachIfLoose(source);
    attachIfLoose(destination);
    // Declared before the connection is made, so its destructor runs after it: the silent input
    // stays in place until the real connection exists.
    TemporaryUnits temporaries;
    feedInputlessMixer(source, temporaries);
    engine()->connect(source, destination, fromBus, toBus, format);
}

void VLManager::connect(const std::shared_ptr<AVAudioNode>& source, const std::vector<AVAudioConnectionPoint>& points,
                        AVAudioNodeBus fromBus, const std::optional<AVAudioFormat>& format) {
    if (!source) return;
    std::vector<AVAudioConnectionPoint> kept;
    // Points without a node are dropped here, so the loops below can use p.node unchecked.
    for (const auto& p : points)
        if (p.node) kept.push_back(p);
    attachIfLoose(source);
    for (const auto& p : kept) attachIfLoose(p.node);

    TemporaryUnits temporaries;
    feedInputlessMixer(source, temporaries);

    // A running engine's mixer grows to a targeted bus through temporary inputs on its next free buses.
    auto e = engine();
    if (e->isRunning()) {
        for (const auto& p : kept) {
            auto mixer = std::dynamic_pointer_cast<AVAudioMixerNode>(p.node);
            if (!mixer) continue;
            std::vector<std::shared_ptr<AVAudioUnitSampler>> grown;
            // Bus numbers start at 0, so bus 5 needs 6 inputs: with 4 inputs the loop runs until
            // the mixer reports at least 6. It ends only because each connection to a free bus
            // raises the number of inputs.
            while (p.bus >= mixer->numberOfInputs()) {
                auto unit = temporaries.make();
                // Goes through the single-target connect, which attaches the new unit. The unit is
                // not a mixer, so that call adds no temporaries of its own.
                connect(unit, mixer, 0, mixer->nextAvailableInputBus(), VLSettings::audioFormat());
                grown.push_back(unit);
            }
            // Disconnecting waits until the loop is done, because a unit dropped earlier would
            // free its bus and the next pass could be given the same one. It must still come
            // before the real connection, which needs the target bus free.
            for (auto& unit : grown) e->disconnectNodeOutput(unit);
        }
    }
    e->connect(source, kept, fromBus, format);
}

// Null entries and nodes without an engine are skipped, so a list may hold nodes that were never
// attached.
void VLManager::detach(const std::vector<std::shared_ptr<AVAudioNode>>& nodes) {
    for (const auto& node : nodes)
        if (node && node->engine()) engine()->detach(node);
}

void VLManager::disconnectAllInputs() {
    if (auto mixer = finalMixer()) engine()->disconnectNodeInput(mixer->avAudioNode());
}

void VLManager::printConnections() {
    auto e = engine();
    std::vector<std::shared_ptr<AVAudioNode>> nodes;
    std::set<AVAudioNode*> seen;
    std::function<void(const std::shared_ptr<AVAudioNode>&)> collect = [&](const std::shared_ptr<AVAudioNode>& node) {
        // The set stops the recursion at nodes already met, so a source feeding several inputs is
        // listed once and a loop in the graph cannot recurse forever.
        if (!seen.insert(node.get()).second) return;
        nodes.push_back(node);
        if (!node->engine()) return;
        for (AVAudioNodeBus bus = 0; bus < node->numberOfInputs(); ++bus) {
            auto point = e->inputConnectionPoint(node, bus);
            if (point && point->node) collect(point->node);
        }
    };
    collect(e->outputNode());

    auto nameOf = [](const std::shared_ptr<AVAudioNode>& node) { return node->description(); };
    auto positionOf = [&](const AVAudioNode* node) -> long {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].get() == node) return static_cast<long>(i);
        return -1;
    };
    std::size_t width = 0;
    // Uses the node count in place of each index, which has at least as many digits: with 12 nodes
    // every name is measured with "(12]", so no real label such as "(3]" exceeds the width.
    for (const auto& node : nodes)
        width = std::max(width, ("(" + std::to_string(nodes.size()) + "]" + nameOf(node)).size());

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        if (!node->engine()) continue;
        std::string source = "(" + std::to_string(i) + "]" + nameOf(node);
        if (source.size() < width) source.append(width - source.size(), ' ');
        const auto fmt = node->outputFormatForBus(0);
        std::string formatText = fmt ? fmt->description() : "nil";
        // Keeps what follows the first colon with two spaces, so "name:  2 ch" is shortened to "<2
        // ch". Text without that separator stays whole.
        if (auto cut = formatText.find(":  "); cut != std::string::npos) formatText = "<" + formatText.substr(cut + 3);
        for (const auto& point : e->outputConnectionPoints(node, 0)) {
            if (!point.node) continue;
            const long position = positionOf(point.node.get());
            // A destination that does not lead to the output node was not collected and has no
            // number, so its line is left out.
            if (position < 0) continue;
            VLLog(source + " " + formatText + " -> (" + std::to_string(position) + "]" + nameOf(point.node) +
                  ") bus: " + std::to_string(point.bus));
        }
    }
}
