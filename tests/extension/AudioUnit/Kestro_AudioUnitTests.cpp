/*
 * Checks an audio unit from the host's side: what it shows once built, how it is registered and
 * made, what its presets and overview lists answer, and how it allocates, renders and deallocates.
 * Most tests use the fixture's unit, host and conductor; those that need two units, a captured
 * start or a fresh session make their own hosts. Delayed work is reached by advancing the host,
 * and rendering needs an allocation that succeeded first. The buffer length, the sample rate and
 * the audio session are shared by the process, so a test that sets them affects what later code
 * reads.
 */
#include "KestroUnitFixture.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"

#include <gtest/gtest.h>

#include <cmath>

using testkit::HostEvent;

TEST_F(KestroUnitFixture, ConstructionGivesTheHostTheConductorsTreeOneOutputBusAndItsOwnEngine) {
    EXPECT_NE(unit().engine(), nullptr);
    EXPECT_EQ(unit().parameterTree(), conductor().parameterTree);
    ASSERT_NE(unit().outputBusses(), nullptr);
    EXPECT_EQ(unit().outputBusses()->count(), 1u);
    EXPECT_EQ(unit().outputBusses()->busType(), AUAudioUnitBusType::output);
    EXPECT_TRUE(unit().engine()->isInManualRenderingMode());
    // The most frames a single manual render call may ask of this engine.
    EXPECT_EQ(unit().engine()->manualRenderingMaximumFrameCount(), 4096u);
    EXPECT_TRUE(unit().canProcessInPlace());
    EXPECT_FALSE(unit().supportsUserPresets());
    EXPECT_TRUE(VLSettings::disableAVAudioSessionCategoryManagement());
    // The framework's engine is the unit's only while the unit does its control work.
    EXPECT_NE(VLManager::engine(), unit().engine());
}

TEST(KestroUnitConstruction, PrintsItsStartAndTheComponentDescription) {
    // The capture starts before the host is made, because the text is printed while the unit is
    // constructed.
    testing::internal::CaptureStdout();
    ASSERT_NE(makeKestroHost()->unit(), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("deboog: AU Init\n"), std::string::npos);
    EXPECT_NE(out.find("Process Name: "), std::string::npos);
    // The description is matched as one piece, so the order of its fields, their padding and the
    // line breaks all count.
    EXPECT_NE(out.find("Pellam_Mk_IDemo (\n          type: aumu\n       subtype: pxtn\n  manufacturer: VeLr\n"
                       "         flags: 0x00000002\n)"),
              std::string::npos)
        << out;
}

TEST(KestroUnitConstruction, TheRegisteredClassIsMadeByTheInstantiationCall) {
    // The class has to be registered before the call below, which is given only a component
    // description to find it by.
    Kestro_AudioUnit::registerComponent();
    std::shared_ptr<AUAudioUnit> made;
    std::optional<Error> error;
    {
        VirtualClock clock;
        AUAudioUnit::instantiate(Kestro_AudioUnit::kestroComponentDescription(), 0,
                                 [&](std::shared_ptr<AUAudioUnit> unit, std::optional<Error> e) {
                                     made = std::move(unit);
                                     error = std::move(e);
                                 });
        // The result is checked as soon as the call returns, so the completion must already have
        // run by then.
        EXPECT_FALSE(error.has_value());
        ASSERT_NE(std::dynamic_pointer_cast<Kestro_AudioUnit>(made), nullptr);
        // The pointer is declared outside this block, so without the reset the unit would outlive
        // the clock it was made under.
        made.reset();
    }
}

TEST_F(KestroUnitFixture, TheOverviewNamesTheTablesParametersOrTheTreesFirstOnes) {
    const auto& tree = conductor().allParameters();
    struct Case {
        std::int64_t count;
        std::vector<AUParameterAddress> expected;
    };
    // Counts 1, 3, 4 and 8 have lists of their own, and a shorter list need not begin a longer
    // one: 3 gives 0, 16, 59 while 4 gives 7, 8, 0, 16. A count without a list, such as 2, takes
    // that many from the front of the tree. Zero and negative counts give nothing.
    const Case cases[] = {
        {1, {7}},
        {3, {0, 16, 59}},
        {4, {7, 8, 0, 16}},
        {8, {7, 8, 0, 16, 1, 3, 59, 35}},
        {2, {tree[0]->param->address(), tree[1]->param->address()}},
        {0, {}},
        {-3, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(unit().parametersForOverviewWithCount(c.count), c.expected) << c.count;
    // A count beyond the end of the tree gives the whole tree, not an error or padding.
    EXPECT_EQ(unit().parametersForOverviewWithCount(1000).size(), tree.size());
}

TEST_F(KestroUnitFixture, EveryViewConfigurationIsAcceptedAndPrinted) {
    testing::internal::CaptureStdout();
    const auto accepted = unit().supportedViewConfigurations({{400, 300, true}, {1024, 768, false}});
    const std::string out = testing::internal::GetCapturedStdout();
    // The answer holds indices into the offered list, not the configurations themselves.
    EXPECT_EQ(accepted, (std::vector<std::size_t>{0, 1}));
    EXPECT_NE(out.find("width 400\nheight 300\nhas controller true\n\nwidth 1024\nheight 768\nhas controller false\n\n"),
              std::string::npos)
        << out;
}

TEST_F(KestroUnitFixture, FactoryPresetsAreTheManagersPresetsByNameAndPosition) {
    const auto all = unit().presetsList()->allPresets();
    const auto listed = unit().factoryPresets();
    ASSERT_FALSE(all.empty());
    // The sizes must agree before the loop, which indexes both lists with one counter.
    ASSERT_EQ(listed.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(listed[i].name, all[i].name) << i;
        EXPECT_EQ(listed[i].number, all[i].position) << i;
    }
}

TEST_F(KestroUnitFixture, SettingTheCurrentPresetLoadsTheFirstOfThatNameATenthOfASecondLater) {
    // Until a preset is chosen, the unit answers an empty name with number 0.
    EXPECT_EQ(unit().currentPreset(), (AUAudioUnitPreset{"", 0}));
    const auto all = unit().presetsList()->allPresets();
    ASSERT_GE(all.size(), 2u);
    const auto& chosen = all[1];
    // The number is deliberately not the preset's own: the lookup goes by name alone, and 9999
    // must not disturb it.
    unit().setCurrentPreset(AUAudioUnitPreset{chosen.name, 9999});
    // The load is delayed. At 0.05 seconds nothing may have changed yet, and by 0.45 seconds in
    // total it must have happened.
    host->advance(0.05);
    EXPECT_FALSE(conductor().currentPreset.has_value());
    host->advance(0.4);
    ASSERT_TRUE(conductor().currentPreset.has_value());
    // Names can repeat, so the preset expected is the first one with the chosen name, which may
    // come before position 1 in the list.
    const auto first = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.name == chosen.name; });
    EXPECT_EQ(conductor().currentPreset->uid, first->uid);
    EXPECT_EQ(unit().currentPreset(), (AUAudioUnitPreset{first->name, first->position}));

    // No object and an unknown name change nothing.
    unit().setCurrentPreset(std::nullopt);
    unit().setCurrentPreset(AUAudioUnitPreset{"No Such Preset Name", 0});
    // Waits well past the load delay, so that a load wrongly started by either call would have
    // shown up before the check.
    host->advance(0.5);
    EXPECT_EQ(conductor().currentPreset->uid, first->uid);
}

TEST(KestroUnitAllocation, OffersTheSessionsBufferAsALengthOnlyForPowersOfTwoFrom32To4096) {
    struct Case {
        double frames;
        int expectedRaw; // 0: the length stays as it was
    };
    // The raw value is the power of two: 256 is 2 to the 8th and gives 8, 4096 gives 12. 300 is no
    // power of two, while 16 and 8192 are but lie outside the range.
    const Case cases[] = {{256, 8}, {32, 5}, {4096, 12}, {300, 0}, {16, 0}, {8192, 0}};
    const auto session = AVAudioSession::sharedInstance();
    for (const auto& c : cases) {
        // Each case starts from 1024, whose raw value is 10. No case expects 10 as a new length,
        // so an untouched setting can be told from a changed one.
        VLSettings::setBufferLength(VLSettings::BufferLength::samples1024);
        session->setHardwareSampleRate(44100);
        // The session holds a duration in seconds, not frames: 256 frames at 44100 Hz are about
        // 5.8 ms.
        session->setHardwareIOBufferDuration(c.frames / 44100);
        {
            auto host = makeKestroHost();
            ASSERT_TRUE(host->allocate(44100, 2)) << c.frames;
            EXPECT_EQ(VLSettings::bufferLength().rawValue(), c.expectedRaw ? c.expectedRaw : 10) << c.frames;
        }
        // The session is shared by the process, so its values are put back to 0 once the host is
        // gone and do not reach the next test.
        session->setHardwareSampleRate(0);
        session->setHardwareIOBufferDuration(0);
    }
}

TEST_F(KestroUnitFixture, AFormatTheEngineRefusesIsReportedAndLaterRendersAreSilentErrors) {
    host->offerHostBlocks();
    // Seventeen channels is the format the engine refuses here.
    const auto refused = host->allocate(44100, 17);
    EXPECT_FALSE(refused.has_value());
    EXPECT_TRUE(unit().formatRefused());
    // A note is sent with the render, so the silence checked next comes from the refusal and not
    // from having nothing to play.
    EXPECT_NE(host->render(256, {HostEvent::midi(0x90, 60, 100)}), 0);
    EXPECT_EQ(host->peak(256), 0.0f);

    // A refusal is not final: the next allocation with an accepted format clears the flag, sets
    // the shared sample rate and renders without an error.
    ASSERT_TRUE(host->allocate(48000, 2));
    EXPECT_FALSE(unit().formatRefused());
    EXPECT_EQ(VLSettings::sampleRate(), 48000);
    EXPECT_EQ(host->render(256), 0);
}

TEST_F(KestroUnitFixture, HostBlocksAreHeldOnlyFromAllocationToDeallocation) {
    host->offerHostBlocks();
    // Offering the blocks is not enough, as the unit takes them up only when it allocates.
    EXPECT_FALSE(unit().mcb());
    EXPECT_FALSE(unit().tsb());
    ASSERT_TRUE(host->allocate());
    EXPECT_TRUE(unit().mcb());
    EXPECT_TRUE(unit().tsb());
    EXPECT_FALSE(unit().moeb());
    host->deallocate();
    EXPECT_FALSE(unit().mcb());
    EXPECT_FALSE(unit().tsb());
    EXPECT_FALSE(unit().engine()->isRunning());
    // Deallocating can be undone: a second allocation takes the blocks again and restarts the
    // engine.
    ASSERT_TRUE(host->allocate());
    EXPECT_TRUE(unit().engine()->isRunning());
    EXPECT_TRUE(unit().mcb());
}

TEST(KestroUnitInstances, TwoUnitsEachPlayTheirOwnEngineAndOneGoesWhileTheOtherPlays) {
    // One clock serves both hosts, so advancing the first also moves time for the second. It is
    // declared before them and therefore destroyed after them.
    VirtualClock clock;
    auto first = makeKestroHost(&clock);
    auto second = makeKestroHost(&clock);
    ASSERT_NE(first->unit(), nullptr);
    ASSERT_NE(second->unit(), nullptr);
    auto& a = static_cast<Kestro_AudioUnit&>(*first->unit());
    auto& b = static_cast<Kestro_AudioUnit&>(*second->unit());
    EXPECT_NE(a.engine(), b.engine());
    EXPECT_NE(a.conductor()->instrument, b.conductor()->instrument);
    first->advance(1.5);
    ASSERT_TRUE(first->allocate());
    ASSERT_TRUE(second->allocate());
    const std::vector<HostEvent> note{HostEvent::midi(0x90, 60, 110)};
    EXPECT_EQ(first->render(256, note), 0);
    EXPECT_EQ(second->render(256, note), 0);
    // The loudest of 40 blocks is kept, so the check does not depend on the block in which the
    // note becomes audible.
    float firstPeak = 0, secondPeak = 0;
    for (int i = 0; i < 40; ++i) {
        first->render(256);
        second->render(256);
        firstPeak = std::max(firstPeak, first->peak(256));
        secondPeak = std::max(secondPeak, second->peak(256));
    }
    EXPECT_GT(firstPeak, 1e-4f);
    EXPECT_GT(secondPeak, 1e-4f);
    // One render with the note and 40 in the loop make 41 blocks, or 10496 frames. An engine
    // shared by both units would have counted 82 blocks.
    EXPECT_EQ(a.engine()->manualRenderingSampleTime(), 41 * 256);
    EXPECT_EQ(b.engine()->manualRenderingSampleTime(), 41 * 256);

    // The first unit is destroyed between two renders of the second, which must go on sounding,
    // without errors or allocations, on what it owns itself.
    first.reset();
    float after = 0;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(second->render(256, i == 0 ? note : std::vector<HostEvent>{}), 0);
        after = std::max(after, second->peak(256));
    }
    EXPECT_GT(after, 1e-4f);
    EXPECT_EQ(second->renderAllocations(), 0u);
}
