#pragma once

// The sweep's harness: every node of a table rendered at the edges, the middle and the default
// of each parameter's declared range (the others at their defaults): the parameters of its
// unit's tree, or, for a node over a platform unit, the settings its setters clamp to. No
// sample may be
// non-finite, and the peak stays within the node's stated bound: an effect or filter hears a
// 440 Hz sine of peak 1 and may give at most 4 (times its own gain where it has one); a
// generator may give its amplitude times its stated factor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "support/NodeGraph.hpp"

namespace sweep {

constexpr double kRate = 44100.0;

// The unity input of effects and filters: a 440 Hz sine of peak 1 on both channels.
class UnitySine : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            const auto v = static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * double(frame_ + f) / kRate));
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[f] = v;
        }
        frame_ += cycle.frameCount;
    }

private:
    std::uint64_t frame_ = 0;
};

enum class Kind { generator, effect, filter };

using Values = std::map<std::string, double>;  // every parameter's value at a grid point

// A setting of a node without a parameter tree: its range and its setter and getter.
struct Knob {
    std::string name;
    double low, high;
    std::function<void(VLNode&, double)> set;
    std::function<double(const VLNode&)> get;
};

// A knob of `Node` over `setter` and `getter`.
template <class Node>
Knob knob(std::string name, double low, double high, void (Node::*setter)(double), double (Node::*getter)() const) {
    return {std::move(name), low, high, [setter](VLNode& n, double v) { (dynamic_cast<Node&>(n).*setter)(v); },
            [getter](const VLNode& n) { return (dynamic_cast<const Node&>(n).*getter)(); }};
}

// One node of the sweep.
struct Swept {
    std::string name;
    Kind kind;
    std::function<std::shared_ptr<VLNode>(const std::shared_ptr<VLOutput>& input)> make;
    // What sets the node sounding once the engine runs (start, a trigger, a note).
    std::function<void(VLNode&)> excite;
    // The peak allowed at a grid point.
    std::function<double(const Values&)> bound;
    // The settings swept where the node has no parameter tree (none: the tree's parameters).
    std::vector<Knob> knobs = {};
    bool hasSettings = true; // false: a node without settings, rendered at its defaults only
};

inline std::shared_ptr<VLTable> sineTable() {
    std::vector<float> t(4096);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<float>(std::sin(2 * std::numbers::pi * double(i) / 4096.0));
    return std::make_shared<VLTable>(t);
}

inline std::vector<std::shared_ptr<VLTable>> morphTables() {
    std::vector<std::shared_ptr<VLTable>> tables;
    for (int k = 1; k <= 4; ++k) {
        std::vector<float> t(4096);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(std::sin(2 * std::numbers::pi * k * double(i) / 4096.0));
        tables.push_back(std::make_shared<VLTable>(t));
    }
    return tables;
}

inline void start(VLNode& node) {
    if (auto* toggle = dynamic_cast<VLToggleable*>(&node)) toggle->start();
}
inline void playChord(VLNode& node) {
    if (auto* poly = dynamic_cast<VLPolyphonic*>(&node))
        for (std::uint8_t note : {57, 69}) poly->play(note, 127, 0, 0.0);
}

// Bounds.
inline std::function<double(const Values&)> fixed(double peak) {
    return [peak](const Values&) { return peak; };
}
// An effect's 4 times the product of its gain parameters (linear) above 1.
inline std::function<double(const Values&)> timesGains(std::vector<std::string> gains, double base = 4.0) {
    return [gains = std::move(gains), base](const Values& v) {
        double bound = base;
        for (const auto& g : gains)
            if (auto it = v.find(g); it != v.end()) bound *= std::max(1.0, std::fabs(it->second));
        return bound;
    };
}
// An effect's 4 times each gain setting in decibels (above 0 dB) as a factor.
inline std::function<double(const Values&)> timesDecibels(std::vector<std::string> gains, double base = 4.0) {
    return [gains = std::move(gains), base](const Values& v) {
        double bound = base;
        for (const auto& g : gains)
            if (auto it = v.find(g); it != v.end()) bound *= std::pow(10.0, std::max(0.0, it->second) / 20.0);
        return bound;
    };
}
// An effect whose loop gain is the parameter `feedback`: 4 times the sum of the loop's series,
// 1 / (1 - |feedback|), at most 128.
inline std::function<double(const Values&)> withFeedback(std::string feedback = "feedback") {
    return [feedback = std::move(feedback)](const Values& v) {
        const auto it = v.find(feedback);
        const double f = it != v.end() ? std::fabs(it->second) : 0.0;
        return 4.0 / std::max(1.0 - f, 1.0 / 32.0);
    };
}

// A generator's amplitude parameter times `factor`.
inline std::function<double(const Values&)> amplitudeTimes(double factor, const std::string& amplitude = "amplitude") {
    return [factor, amplitude](const Values& v) {
        const auto it = v.find(amplitude);
        return factor * (it != v.end() ? it->second : 1.0) + 1e-6;
    };
}

template <class Node, class... Args>
std::function<std::shared_ptr<VLNode>(const std::shared_ptr<VLOutput>&)> effect(Args... args) {
    return
        [=](const std::shared_ptr<VLOutput>& input) -> std::shared_ptr<VLNode> { return Node::create(input, args...); };
}

inline std::shared_ptr<AUParameterTree> treeOf(const VLNode& node) {
    auto unit = std::dynamic_pointer_cast<AVAudioUnit>(node.avAudioUnit());
    return unit && unit->auAudioUnit() ? unit->auAudioUnit()->parameterTree() : nullptr;
}

// What one grid point rendered.
struct Outcome {
    std::size_t nonFinite = 0;
    double peak = 0;
    double bound = 0;
    Values values;
};

// The fixture of a table of nodes.
class Sweep : public ::testing::TestWithParam<std::string> {
protected:
    // A fresh engine and node with `identifier` at `value` (none: all at their defaults),
    // rendered for 0.28 s while it ramps in, then started (or played) and rendered for 0.28 s
    // more, which give the peak; no sample may be non-finite.
    Outcome renderAt(const Swept& s, const std::string& identifier, double value) {
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        auto engine = VLManager::engine();
        const auto format = *AVAudioFormat::standardFormat(kRate, 2);
        EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 4096));
        auto source = std::make_shared<VLNode>(std::make_shared<UnitySine>(), true);
        auto node = s.make(s.kind == Kind::generator ? nullptr : source);
        Outcome out;
        auto tree = treeOf(*node);
        if (!tree && s.knobs.empty() && s.hasSettings) {
            ADD_FAILURE() << s.name << " has no parameter tree";
            return out;
        }
        engine->connect(node->outputNode(), engine->outputNode(), format);
        EXPECT_TRUE(engine->start());
        // Set on the running unit, the value ramps in over the first blocks (the kernels'
        // ramps take up to 10000 frames); the peak is measured once it is in force.
        if (!identifier.empty()) {
            for (const auto& k : s.knobs)
                if (k.name == identifier) k.set(*node, value);
            if (s.knobs.empty() && tree)
                for (const auto& p : tree->allParameters())
                    if (p->identifier() == identifier) p->setValue(static_cast<AUValue>(value));
        }
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 4096);
        for (int block = 0; block < 6; ++block) {
            if (block == 3) s.excite(*node); // a note or start takes the values in force
            EXPECT_TRUE(engine->renderOffline(4096, *buffer).has_value());
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t f = 0; f < buffer->frameLength(); ++f) {
                    const float v = buffer->floatChannelData()[c][f];
                    if (!std::isfinite(v))
                        ++out.nonFinite;
                    else if (block >= 3)
                        out.peak = std::max(out.peak, double(std::fabs(v)));
                }
        }
        // The values in force, as the unit (or the node) reports them.
        for (const auto& k : s.knobs) out.values[k.name] = k.get(*node);
        if (s.knobs.empty() && tree)
            for (const auto& p : tree->allParameters()) out.values[p->identifier()] = p->value();
        out.bound = s.bound(out.values);
        engine->stop();
        engine->disableManualRenderingMode();
        node.reset();
        source.reset();
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        return out;
    }

public:
    // The whole sweep of one node.
    void sweepNode(const Swept& s) {
        VLSettings::setEnableLogging(false);
        // The grid: every writable parameter at its minimum, middle and maximum; the defaults once.
        std::vector<std::pair<std::string, double>> grid = {{"", 0.0}};
        for (const auto& k : s.knobs)
            for (double v : {k.low, 0.5 * (k.low + k.high), k.high}) grid.emplace_back(k.name, v);
        if (s.knobs.empty() && s.hasSettings) {
            VLManager::setEngine(std::make_shared<AVAudioEngine>());
            auto probe = s.make(nullptr);
            auto tree = treeOf(*probe);
            ASSERT_TRUE(tree) << s.name;
            for (const auto& p : tree->allParameters()) {
                if (!(p->flags() & kAudioUnitParameterFlag_IsWritable)) continue;
                const double low = p->minValue(), high = p->maxValue();
                for (double v : {low, 0.5 * (low + high), high}) grid.emplace_back(p->identifier(), v);
            }
        }
        std::ostringstream failures;
        int failed = 0;
        for (const auto& [identifier, value] : grid) {
            const Outcome o = renderAt(s, identifier, value);
            if (o.nonFinite == 0 && o.peak <= o.bound) continue;
            ++failed;
            failures << "  "
                     << (identifier.empty() ? std::string("defaults") : identifier + " = " + std::to_string(value))
                     << ": " << o.nonFinite << " non-finite samples, peak " << o.peak << " (bound " << o.bound << ")\n";
        }
        VLSettings::setEnableLogging(true);
        EXPECT_EQ(failed, 0) << s.name << " at " << grid.size() << " grid points:\n" << failures.str();
    }
};

inline std::vector<std::string> namesOf(const std::vector<Swept>& nodes) {
    std::vector<std::string> out;
    for (const auto& s : nodes) out.push_back(s.name);
    return out;
}

inline const Swept& find(const std::vector<Swept>& nodes, const std::string& name) {
    return *std::find_if(nodes.begin(), nodes.end(), [&](const Swept& s) { return s.name == name; });
}

}  // namespace sweep
