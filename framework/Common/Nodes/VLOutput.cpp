/*
 * Edits the destinations of output bus 0 as lists of connection points. The connect family reads
 * the engine's present list, appends to it and writes the result back, while the setOutput family
 * writes only what it is given and so drops the rest. No list is stored here, so an output node
 * outside an engine starts from an empty one. Null destinations are skipped throughout, and the
 * forms that take a bus number do nothing when it is negative.
 */
#include "framework/Common/Nodes/VLOutput.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLInput.hpp"

#include <algorithm>

std::vector<AVAudioConnectionPoint> VLOutput::connectionPoints() const {
    auto node = outputNode();
    if (!node) return {};
    auto engine = node->engine();
    if (!engine) return {};
    return engine->outputConnectionPoints(node, 0);
}

void VLOutput::setConnectionPoints(const std::vector<AVAudioConnectionPoint>& points) {
    VLManager::connect(outputNode(), points, 0, VLSettings::audioFormat());
}

void VLOutput::appendConnectionPoints(const std::vector<AVAudioConnectionPoint>& added) {
    // The write replaces the whole list, so the present points must be read first. With A and B
    // connected, adding C writes A, B, C; leaving out the read would cut off A and B. Duplicates
    // are not filtered.
    auto points = connectionPoints();
    points.insert(points.end(), added.begin(), added.end());
    setConnectionPoints(points);
}

std::shared_ptr<VLInput> VLOutput::connect(const std::shared_ptr<VLInput>& destination) {
    if (!destination) return destination;
    return connect(destination, destination->nextInputBus());
}

std::shared_ptr<VLInput> VLOutput::connect(const std::shared_ptr<VLInput>& destination, int bus) {
    // The destination is returned even when nothing was connected, so the result does not tell a
    // caller whether the connection was made.
    if (!destination || bus < 0) return destination;
    appendConnectionPoints({AVAudioConnectionPoint(destination->inputNode(), static_cast<AVAudioNodeBus>(bus))});
    return destination;
}

std::shared_ptr<VLInput> VLOutput::connect(const std::shared_ptr<VLInputConnection>& connection) {
    if (!connection) return nullptr;
    // A null node or negative bus inside the connection is caught by the checks of the overload
    // called here.
    return connect(connection->node, connection->bus);
}

std::vector<std::shared_ptr<VLInput>> VLOutput::connect(const std::vector<std::shared_ptr<VLInput>>& destinations) {
    // Points are gathered first so that the engine's list is read and written once, not once per
    // destination.
    std::vector<AVAudioConnectionPoint> added;
    for (const auto& d : destinations)
        if (d) added.push_back(d->nextInput()->avConnection());
    appendConnectionPoints(added);
    // The list goes back as it came, null entries included, whereas connectToInputs returns only
    // the nodes of the connections it used.
    return destinations;
}

std::vector<std::shared_ptr<VLInput>> VLOutput::connectToInputs(
    const std::vector<std::shared_ptr<VLInputConnection>>& connections) {
    std::vector<AVAudioConnectionPoint> added;
    std::vector<std::shared_ptr<VLInput>> nodes;
    for (const auto& c : connections) {
        if (!c) continue;
        added.push_back(c->avConnection());
        nodes.push_back(c->node);
    }
    appendConnectionPoints(added);
    return nodes;
}

void VLOutput::connect(const AVAudioConnectionPoint& point) { appendConnectionPoints({point}); }

std::shared_ptr<VLInput> VLOutput::setOutput(const std::shared_ptr<VLInput>& destination) {
    if (!destination) return destination;
    return setOutput(destination, destination->nextInputBus(), VLSettings::audioFormat());
}

std::shared_ptr<VLInput> VLOutput::setOutput(const std::shared_ptr<VLInput>& destination, int bus,
                                             const std::optional<AVAudioFormat>& format) {
    // Returning here leaves the existing connections as they are; a bad argument does not clear
    // the output.
    if (!destination || bus < 0) return destination;
    VLManager::connect(outputNode(), destination->inputNode(), 0, static_cast<AVAudioNodeBus>(bus), format);
    return destination;
}

std::vector<std::shared_ptr<VLInput>> VLOutput::setOutput(const std::vector<std::shared_ptr<VLInput>>& destinations,
                                                          const std::optional<AVAudioFormat>& format) {
    // When the list is empty or holds only nulls, the empty set of points is still written, unlike
    // the single-destination forms, which then change nothing.
    std::vector<AVAudioConnectionPoint> points;
    for (const auto& d : destinations)
        if (d) points.push_back(d->nextInput()->avConnection());
    setOutput(points, format);
    return destinations;
}

void VLOutput::setOutput(const std::vector<AVAudioConnectionPoint>& points, const std::optional<AVAudioFormat>& format) {
    VLManager::connect(outputNode(), points, 0, format);
}

std::vector<std::shared_ptr<VLInput>> VLOutput::setOutputToInputs(
    const std::vector<std::shared_ptr<VLInputConnection>>& connections) {
    return setOutputToInputs(connections, VLSettings::audioFormat());
}

std::vector<std::shared_ptr<VLInput>> VLOutput::setOutputToInputs(
    const std::vector<std::shared_ptr<VLInputConnection>>& connections, const std::optional<AVAudioFormat>& format) {
    std::vector<AVAudioConnectionPoint> points;
    std::vector<std::shared_ptr<VLInput>> nodes;
    for (const auto& c : connections) {
        if (!c) continue;
        points.push_back(c->avConnection());
        nodes.push_back(c->node);
    }
    setOutput(points, format);
    return nodes;
}

void VLOutput::setOutput(const AVAudioConnectionPoint& point) { setOutput({point}, VLSettings::audioFormat()); }

void VLOutput::disconnectOutput() {
    auto node = outputNode();
    // Goes through the node's own engine, so it does not depend on which engine the manager
    // currently holds.
    if (node && node->engine()) node->engine()->disconnectNodeOutput(node);
}

void VLOutput::disconnectOutput(const std::shared_ptr<VLInput>& destination) {
    if (!destination) return;
    auto target = destination->inputNode();
    auto points = connectionPoints();
    // Matching is by node and ignores the bus. With points A:0, A:1 and B:0, disconnecting A keeps
    // only B:0. Points without a node are kept, since they would otherwise match a null target.
    std::vector<AVAudioConnectionPoint> kept;
    for (const auto& p : points)
        if (!p.node || p.node != target) kept.push_back(p);
    setConnectionPoints(kept);
}
