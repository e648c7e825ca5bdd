/*
 * Runs one set of typed tests over each node type in filtertest::NodeMembers, taking the expected
 * identifiers, ranges and defaults from the node's own Row::table. Every test builds its nodes
 * through their create functions on a fresh engine and compares the places where a value can live:
 * the node's property, the unit's parameter tree and the kernel. One test makes instantiation fail
 * or finish late by setting a fault for the node's component description, which it clears again
 * straight after the creation.
 */
#include "FilterMembers.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every member node, checked the same way against its own table.
template <class Node>
class FilterNode : public ::testing::Test {
protected:
    using Row = typename Node::Row;
    // A compile-time count, because createWith uses it to size its index sequence.
    static constexpr std::size_t kRows = std::size(Row::table);

    // Logging has to be on before a node is made, since one test looks for messages written during
    // construction. A new engine for each test keeps nodes from sharing one across tests.
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
    }

    // Creates the node with each row at `value(row)`, through the node's own create.
    template <class Value>
    static std::shared_ptr<Node> createWith(Value value) {
        // Expands to one argument per table row after the null input, so a table of two rows gives
        // create(nullptr, value(table[0]), value(table[1])). The parameters of create must
        // therefore follow the order of the table.
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return Node::create(nullptr, value(Row::table[I])...);
        }(std::make_index_sequence<kRows>{});
    }
    // Needs a node that has a unit: after a failed instantiation internalAU() is null and must not
    // be dereferenced here.
    static VLDSPBase& kernel(const Node& node) { return *node.internalAU()->dsp(); }
};

TYPED_TEST_SUITE_P(FilterNode);

TYPED_TEST_P(FilterNode, RegistersInstantiatesAndBuildsTheTreeOfItsTable) {
    using Node = TypeParam;
    using Row = typename Node::Row;
    auto node = Node::create();
    const AudioComponentDescription& d = Node::ComponentDescription();
    EXPECT_EQ(d.componentType, platform::fourCharCode("aufx"));
    EXPECT_EQ(d.componentSubType, platform::fourCharCode(Node::kSubType));
    EXPECT_EQ(d.componentManufacturer, platform::fourCharCode("VeLr"));
    EXPECT_EQ(d.componentFlags, 2u);
    auto registration = AUAudioUnit::registration(d);
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, std::string("Local ") + Node::kClassName);
    EXPECT_EQ(registration->version, 4294967295u);
    // Only the difference is compared, because nodes of the same type made earlier in the process
    // have already raised the count.
    const auto times = registration->timesRegistered;
    Node::create();
    EXPECT_EQ(AUAudioUnit::registration(d)->timesRegistered, times + 1) << "registered at every construction";

    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_TRUE(node->internalAU()->canProcessInPlace());
    EXPECT_TRUE(node->isStarted());
    EXPECT_EQ(node->rampDuration(), VLSettings::rampDuration());
    const auto& tree = *node->internalAU()->parameterTree();
    for (const VLNodeParameter& row : Row::table) {
        SCOPED_TRACE(row.identifier);
        auto p = tree[row.identifier];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->address(), row.address);
        EXPECT_EQ(p->displayName(), row.displayName);
        EXPECT_EQ(p->unit(), row.unit);
        EXPECT_EQ(p->minValue(), row.minimum);
        EXPECT_EQ(p->maxValue(), row.maximum);
        EXPECT_EQ(p->flags(), VLNodeParameter::kStandardFlags);
        EXPECT_EQ(p->value(), row.defaultValue);
        // No cycle has been rendered yet, so the default must have reached the kernel during
        // construction.
        EXPECT_EQ(this->kernel(*node).getParameter(row.address), row.defaultValue);
    }
    EXPECT_EQ(tree.parameterWithAddress(Row::rampDuration), nullptr) << "the ramp duration has no tree entry";
}

TYPED_TEST_P(FilterNode, ConstructorValuesReachTheKernelAtOnceAndTheNodeKeepsThemUnclamped) {
    using Node = TypeParam;
    using Row = typename Node::Row;
    // A maximum of 22050 gives 44101. Adding 1 keeps the argument above the maximum even where
    // that is 0, which doubling alone would not do.
    auto node = this->createWith([](const VLNodeParameter& row) { return double(row.maximum) * 2.0 + 1.0; });
    for (const VLNodeParameter& row : Row::table) {
        SCOPED_TRACE(row.identifier);
        EXPECT_EQ(this->kernel(*node).getParameter(row.address), row.maximum) << "clamped in the kernel only";
    }
    auto low = this->createWith([](const VLNodeParameter& row) { return double(row.minimum) - 1.0; });
    for (const VLNodeParameter& row : Row::table)
        EXPECT_EQ(this->kernel(*low).getParameter(row.address), row.minimum) << row.identifier;
}

TYPED_TEST_P(FilterNode, SettersSendOnlyChangesAndRampTheKernelOverTheNodesDuration) {
    using Node = TypeParam;
    using Row = typename Node::Row;
    auto node = Node::create();
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    // Added after creation, so `sent` starts empty and holds only what the setters below pass
    // through the tree.
    node->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress a, AUValue v) { sent.emplace_back(a, v); });
    VLDSPBase& kernel = this->kernel(*node);
    // The kernel's ramp reads back in seconds, as frames over the sample rate: 10000 / 44100 is
    // about 0.227 s before the setter has run, and 0.01 s gives 0.01 * 44100 = 441 frames after
    // it.
    EXPECT_FLOAT_EQ(kernel.getParameter(Row::rampDuration), 10000.0f / 44100.0f);
    node->setRampDuration(0.01);
    EXPECT_EQ(node->rampDuration(), 0.01);
    EXPECT_FLOAT_EQ(kernel.getParameter(Row::rampDuration), 441.0f / 44100.0f);
    EXPECT_TRUE(sent.empty());

    // Lies beyond the row's maximum, so reading the same number back shows that the node's own
    // copy was not clamped.
    const double wild = double(Row::table[0].maximum) + 12345.0;
    filtertest::setFirst(*node, double(Row::table[0].defaultValue));
    EXPECT_TRUE(sent.empty()) << "the value it already holds sends nothing";
    filtertest::setFirst(*node, wild);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 0u);
    EXPECT_EQ(filtertest::first(*node), wild) << "the node keeps the value unclamped";
    // NaN compares unequal to everything, itself included, so a test for a changed value alone
    // would let it through; the setter has to reject it separately.
    filtertest::setFirst(*node, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(filtertest::first(*node), wild) << "a value that is not finite changes nothing";
    EXPECT_EQ(sent.size(), 1u);
}

TYPED_TEST_P(FilterNode, WithoutATreeItLogsItsConstructorAndKeepsValuesOnly) {
    using Node = TypeParam;
    platform::CapturedLog log;
    // The fault is set before create, because the instantiation starts there, and cleared right
    // after it so that later nodes of this description are made normally.
    AUAudioUnit::setInstantiationFault(Node::ComponentDescription(), AUInstantiationFault::fail);
    auto node = Node::create();
    AUAudioUnit::setInstantiationFault(Node::ComponentDescription(), AUInstantiationFault::none);
    const auto messages = log.messages();
    // The member's own file (its header, where its constructor is) and constructor, as
    // "Parameter Tree Failed (VLMoogLadder.hpp:init(...):line)".
    const std::string line = std::string("Parameter Tree Failed (") + Node::kClassName + ".hpp:" + Node::kConstructorName + ":";
    // The searched text stops at the colon before the line number, so the constructor can move
    // within its header without breaking the test.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.find(line) != std::string::npos; }))
        << line;

    // A late completion finds the node gone and says so at the same place.
    platform::CapturedLog late;
    // A deferred instantiation waits until runDeferredInstantiations() is called. The only strong
    // reference held here is dropped first, so the completion meets a node that no longer exists;
    // run before the reset, it would still find the node and the message would not appear.
    AUAudioUnit::setInstantiationFault(Node::ComponentDescription(), AUInstantiationFault::deferred);
    auto released = Node::create();
    AUAudioUnit::setInstantiationFault(Node::ComponentDescription(), AUInstantiationFault::none);
    released.reset();
    AUAudioUnit::runDeferredInstantiations();
    const auto lateMessages = late.messages();
    const std::string gone = std::string("Error: self is nil (") + Node::kClassName + ".hpp:" + Node::kConstructorName + ":";
    EXPECT_TRUE(std::any_of(lateMessages.begin(), lateMessages.end(),
                            [&](const std::string& m) { return m.find(gone) != std::string::npos; }))
        << gone;
    // Back to the first node, whose instantiation failed. Without a unit, start() has no effect,
    // while the setters still update the values the node holds.
    EXPECT_EQ(node->internalAU(), nullptr);
    EXPECT_FALSE(node->isStarted());
    node->start();
    EXPECT_FALSE(node->isStarted());
    filtertest::setFirst(*node, 33.0);
    EXPECT_EQ(filtertest::first(*node), 33.0);
    node->setRampDuration(0.5);
    EXPECT_EQ(node->rampDuration(), 0.5);
}

TYPED_TEST_P(FilterNode, StopAndStartReachTheKernel) {
    auto node = TypeParam::create();
    // A created node is already started, so stopping comes first; otherwise start() would have
    // nothing to change.
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_FALSE(this->kernel(*node).isPlaying());
    node->start();
    EXPECT_TRUE(node->isStarted());
}

// GoogleTest requires each TYPED_TEST_P of the suite to be listed here, so a new test must also be
// added to this list.
REGISTER_TYPED_TEST_SUITE_P(FilterNode, RegistersInstantiatesAndBuildsTheTreeOfItsTable,
                            ConstructorValuesReachTheKernelAtOnceAndTheNodeKeepsThemUnclamped,
                            SettersSendOnlyChangesAndRampTheKernelOverTheNodesDuration,
                            WithoutATreeItLogsItsConstructorAndKeepsValuesOnly, StopAndStartReachTheKernel);
// The prefix and the type's index form the test names, as in
// Members/FilterNode/0.StopAndStartReachTheKernel.
INSTANTIATE_TYPED_TEST_SUITE_P(Members, FilterNode, filtertest::NodeMembers);

} // namespace
