/*
 * Renders generator nodes cycle by cycle and checks their channels, start state, parameters,
 * triggers and custom unit generators. The programs are mostly constants, so each expected sample
 * can be worked out from the text. A small wrapper remembers where the latest cycle lies in the
 * renderer's growing output, and the tests compare just that stretch. Changes made between two
 * cycles, such as a new text or a trigger, are looked for in the cycle that follows.
 */
#include "framework/Common/Operations/VLOperationOperators.hpp"
#include "framework/core/Operations/VLOperationGenerator.hpp"
#include "platform/foundation/OSLog.hpp"
#include "tests/support/UnitRenderer.hpp"
#include "tests/support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Operations = VLOperationGenerator::Operations;

// Renders a generator's unit in cycles of `frames`.
struct GeneratorRender {
    explicit GeneratorRender(const std::shared_ptr<VLOperationGenerator>& node)
        : renderer(*node->internalAU(), 2, [](std::uint32_t, std::int64_t) { return 0.0f; }) {}
    std::vector<float> cycle(std::uint32_t frames, std::uint32_t channel = 0) {
        // The old end becomes the new start, so after two cycles of 64 frames the range is 64 to
        // 128. The end moves only after rendering, when those samples exist.
        start = end;
        renderer.render(frames);
        end += frames;
        const auto& all = renderer.output(channel);
        return {all.begin() + start, all.begin() + end};
    }
    // Reads another channel of the cycle already rendered; calling cycle again for it would move
    // time on.
    std::vector<float> channel(std::uint32_t c) const {
        const auto& all = renderer.output(c);
        return {all.begin() + start, all.begin() + end};
    }
    testkit::UnitRenderer renderer;
    std::int64_t start = 0, end = 0;
};

TEST(VLOperationGenerator, PlacesMonoStereoAndPerChannelResultsOnTheRightChannels) {
    struct Case {
        const char* name;
        std::shared_ptr<VLOperationGenerator> node;
        float left, right;
    } cases[] = {
        {"mono", VLOperationGenerator::createWithOperation([](const Operations&) { return VLOperation::fromText("0.25 "); }),
         0.25f, 0.25f},
        {"stereo",
         VLOperationGenerator::createWithOperation([](const Operations&) { return VLStereoOperation::fromText("0.1 0.2 "); }),
         0.1f, 0.2f},
        {"two channels", VLOperationGenerator::createWithChannelCount(2, [](const Operations&) {
             return Operations{VLOperation::fromText("0.3 "), VLOperation::fromText("0.4 ")};
         }),
         0.3f, 0.4f},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(c.node->internalAU()) << c.name;
        // A generator is silent until it is started, so without this call the expected levels
        // could not appear.
        c.node->start();
        GeneratorRender render(c.node);
        render.cycle(64);
        EXPECT_FLOAT_EQ(render.channel(0)[10], c.left) << c.name;
        EXPECT_FLOAT_EQ(render.channel(1)[10], c.right) << c.name;
    }
}

TEST(VLOperationGenerator, IsSilentUntilStartedAndTakesANewProgramAtTheNextCycle) {
    auto node = VLOperationGenerator::create("0.5 dup");
    EXPECT_FALSE(node->isStarted());
    GeneratorRender render(node);
    const auto silent = render.cycle(64);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
    node->start();
    EXPECT_EQ(render.cycle(64)[0], 0.5f);

    node->stop();
    node->setSporth("0.75 dup");
    EXPECT_TRUE(node->isStarted()) << "setting the text restarts the node";
    // The new text is heard at the next cycle without allocating render resources again.
    EXPECT_EQ(render.cycle(64)[0], 0.75f);

    // A text that does not compile leaves the running program, and the log names where it fails.
    platform::CapturedLog log;
    // The log capture is already in place here, so the message is caught. The unknown word is
    // reported at column 3 because "1 " fills the first two columns.
    node->internalAU()->setSporth("1 nosuchword");
    EXPECT_EQ(render.cycle(64)[0], 0.75f);
    EXPECT_TRUE(testkit::waitForLogLine(log, "The program does not compile, keeping the previous one: \"nosuchword\" at line 1, column 3"));
}

TEST(VLOperationGenerator, TriggersReadOneForOneCycleAndParametersReadBack) {
    // The output is slot 0 plus ten times slot 1, on both channels, and the program also stores 5
    // in slot 2.
    auto node = VLOperationGenerator::create("(0 p) (1 p) 10 * + dup 5 2 pset");
    node->start();
    node->setParameters({0.0, 2.0});
    GeneratorRender render(node);
    // With the slots at 0 and 2 this is 0 + 2 * 10 = 20; the trigger below adds 1 for one whole
    // cycle, from its first frame to its last.
    EXPECT_EQ(render.cycle(32)[31], 20.0f);
    node->trigger(0);
    const auto triggered = render.cycle(32);
    EXPECT_EQ(triggered.front(), 21.0f);
    EXPECT_EQ(triggered.back(), 21.0f);
    EXPECT_EQ(render.cycle(32)[0], 20.0f);
    const auto parameters = node->parameters();
    ASSERT_EQ(parameters.size(), 14u);
    EXPECT_EQ(parameters[0], 0.0) << "a triggered slot reads 0 afterwards";
    EXPECT_EQ(parameters[2], 5.0) << "a register the program stored";

    node->setParameters({440});
    EXPECT_EQ(node->parameters()[0], 440.0);
    // Slot 1 held 2 before, so a list shorter than the slots sets the rest to 0.
    EXPECT_EQ(node->parameters()[1], 0.0);
    std::vector<double> many(20, 1.0);
    node->setParameters(many);
    // Values beyond the 14 slots are dropped and the size stays the same.
    EXPECT_EQ(node->parameters().size(), 14u);
    node->trigger(14); // outside the slots: ignored
    node->trigger(-1);
    // All the slots hold 1, so 1 + 1 * 10 = 11.
    EXPECT_EQ(render.cycle(32)[0], 11.0f);
}

TEST(VLOperationGenerator, ReachesItsCustomUnitGeneratorsAsTriggerFunctionAndRegistersEachOnce) {
    // The counter is captured by reference and declared before the node, so it outlives the code
    // that writes to it.
    int calls = 0;
    auto ugen = VLCustomUgen::create("anything", "f", {}, [&calls](VLCustomUgen&, VLSporthStack& stack, std::any&) {
        ++calls;
        stack.pushFloat(stack.popFloat() * 2.0f);
    });
    // The unit generator is named "anything", yet the text calls it as `_triggerFunction`, the
    // name a generator node gives it.
    auto node = VLOperationGenerator::create("0.25 (_triggerFunction fe) dup", {ugen});
    node->restart();
    node->restart();
    // Restarting twice must not add the unit generator again for each restart.
    EXPECT_EQ(node->internalAU()->kernel().customUgenCount(), 1u);
    GeneratorRender render(node);
    EXPECT_EQ(render.cycle(16)[0], 0.5f);
    // This is a lower bound, one call per frame, because initialisation can call the function as
    // well.
    EXPECT_GE(calls, 16);
}

// A unit generator with a block function is called once per block of a program that runs
// its frames a block at a time, and its compute function then runs only at initialisation;
// one whose arguments include a string keeps its compute function at every frame.
TEST(VLOperationGenerator, AUnitGeneratorsBlockFunctionStandsInForItsFramesWhereItsArgumentsAreNumbers) {
    struct Case {
        const char* argTypes;
        const char* text;
        bool blocks;
    } cases[] = {
        {"f", "0.25 (_triggerFunction fe) dup", true},
        {"sf", "_label 0.25 (_triggerFunction fe) dup", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int frames = 0, blocks = 0;
        // Both functions double the input, so 0.25 becomes 0.5 either way and the samples cannot
        // show which one ran; the two counters do.
        auto ugen = VLCustomUgen::create("anything", c.argTypes, {}, [&frames](VLCustomUgen&, VLSporthStack& stack, std::any&) {
            ++frames;
            stack.pushFloat(stack.popFloat() * 2.0f);
        });
        ugen->setBlockComputeFunction(1, [&blocks](VLCustomUgen&, const VLCustomUgenBlock& block, std::any&) {
            ++blocks;
            for (std::uint32_t f = 0; f < block.frames(); ++f) block.output(0, f) = block.input(0, f) * 2.0f;
        });
        auto node = VLOperationGenerator::create(c.text, {ugen});
        node->start();
        GeneratorRender render(node);
        frames = 0; // initialisation ran it
        const auto left = render.cycle(256);
        for (float v : left) ASSERT_EQ(v, 0.5f);
        if (c.blocks) {
            EXPECT_EQ(frames, 0) << "the compute function runs at initialisation only";
            // For 256 frames, four or more calls allow blocks of up to 64 frames without fixing
            // the exact size.
            EXPECT_GE(blocks, 4);
        } else {
            EXPECT_GE(frames, 256);
            EXPECT_EQ(blocks, 0);
        }
    }
}

TEST(VLOperationGenerator, WithoutAUnitDoesNothing) {
    // Without a unit, parameters are empty, a trigger has no effect and start leaves the node
    // stopped.
    auto node = VLOperationGenerator::createEmpty();
    EXPECT_FALSE(node->internalAU());
    EXPECT_TRUE(node->parameters().empty());
    node->trigger(0);
    node->start();
    EXPECT_FALSE(node->isStarted());
    auto failed = VLOperationGenerator::createWithOperation(
        [](const Operations&) -> std::shared_ptr<VLComputedParameter> { return nullptr; });
    EXPECT_EQ(failed->sporth(), "");
}

} // namespace
