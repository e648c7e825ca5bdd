#include "ConductorFixture.hpp"
#include "GeneratedAssets.hpp"

#include "app/Audio/LayerSounds.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The Conductor's sound source on the default sounds, routed alone to the output, so a note
// is heard only while a sampler voice plays it (no effect tail).
class DamperPedal : public ConductorFixture {
protected:
    GeneratedAssets assets;

    void SetUp() override {
        ConductorFixture::SetUp();
        ASSERT_EQ(loadLayerSounds(*conductor->instrument, kDefaultLayer1Sound, kDefaultLayer2Sound), 2);
        // The second layer's high-pass opened, so its sampler is heard whole (its settling after a
        // note is why the checks below wait 40 cycles).
        conductor->instrument->core->layer2HighPass->setCutoffFrequency(10);
        // Both layers play their samplers (mode 1; the default, 0, plays the oscillator banks),
        // with the shortest release, so a note without the pedal stops within the wait.
        for (const BaseParameter mode : {BaseParameter::layer1OscMode, BaseParameter::layer2OscMode})
            conductor->parameter(mode)->param->setValue(1);
        for (const BaseParameter release : {BaseParameter::release, BaseParameter::release2})
            conductor->parameter(release)->param->setValue(0);
        play(conductor->instrument->core->avAudioUnitOrNode());
    }
    void pedal(std::uint8_t value) { conductor->receivedMIDIController(64, value, 0, std::nullopt, 0); }
};

TEST_P(DamperPedal, HoldsReleasedNotesOnBothLayersUntilItRises) {
    // The layer balance picks the sampler heard: 0 the first layer only, 1 the second only.
    for (const double balance : {0.0, 1.0}) {
        SCOPED_TRACE(balance);
        conductor->instrument->core->oscBalancer->setBalance(balance);
        peakOfCycles(8); // past the balance ramp

        // Without the pedal a released note stops.
        conductor->receivedMIDINoteOn(60, 100, 0, std::nullopt, 0);
        EXPECT_GT(peakOfCycles(10), 1e-3f) << "the note sounds";
        conductor->receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
        peakOfCycles(40);
        EXPECT_LT(peakOfCycles(5), 1e-5f) << "released";

        // With the pedal down the released note plays on until the pedal rises.
        pedal(127);
        conductor->receivedMIDINoteOn(60, 100, 0, std::nullopt, 0);
        peakOfCycles(10);
        conductor->receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
        peakOfCycles(40);
        EXPECT_GT(peakOfCycles(5), 1e-3f) << "held by the pedal";
        pedal(0);
        peakOfCycles(40);
        EXPECT_LT(peakOfCycles(5), 1e-5f) << "released with the pedal";
    }
}

INSTANTIATE_TEST_SUITE_P(BothDeliverables, DamperPedal, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

} // namespace
