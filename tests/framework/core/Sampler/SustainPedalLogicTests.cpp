/*
 * Checks the bookkeeping of held keys and the sustain pedal without any audio. Both keyDownAction
 * and keyUpAction return true when the caller should stop the note's current sound, so each test
 * feeds a short key and pedal sequence to its own object.
 */
#include "framework/core/Sampler/SustainPedalLogic.hpp"

#include <gtest/gtest.h>

using VeloraCore::SustainPedalLogic;

TEST(SustainPedalLogic, KeyDownTwiceWithThePedalDownAsksForAStop) {
    SustainPedalLogic p;
    EXPECT_FALSE(p.keyDownAction(60));
    EXPECT_FALSE(p.keyDownAction(60)); // pedal up: no stop
    p.pedalDown();
    // Key 60 already counts as down from before the pedal, so one press repeats it; 61 needs two.
    EXPECT_TRUE(p.keyDownAction(60));
    EXPECT_FALSE(p.keyDownAction(61));
    EXPECT_TRUE(p.keyDownAction(61));
}

TEST(SustainPedalLogic, KeyUpWithThePedalDownKeepsTheNoteSustaining) {
    SustainPedalLogic p;
    p.pedalDown();
    p.keyDownAction(64);
    EXPECT_FALSE(p.isNoteSustaining(64)); // still held
    EXPECT_FALSE(p.keyUpAction(64));
    EXPECT_TRUE(p.isNoteSustaining(64));
    p.pedalUp();
    p.keyDownAction(64);
    EXPECT_TRUE(p.keyUpAction(64));
    EXPECT_FALSE(p.isNoteSustaining(64));
}

TEST(SustainPedalLogic, ReportsHeldKeysFromTheLowest) {
    SustainPedalLogic p;
    EXPECT_EQ(p.firstKeyDown(), -1);
    EXPECT_FALSE(p.isAnyKeyDown());
    p.keyDownAction(72);
    p.keyDownAction(48);
    // The lowest number wins, not the earliest press.
    EXPECT_EQ(p.firstKeyDown(), 48);
    EXPECT_TRUE(p.isAnyKeyDown());
    p.keyUpAction(48);
    EXPECT_EQ(p.firstKeyDown(), 72);
}

TEST(SustainPedalLogic, IgnoresNotesOutsideTheMidiRange) {
    SustainPedalLogic p;
    p.pedalDown();
    EXPECT_FALSE(p.keyDownAction(128));
    EXPECT_FALSE(p.keyDownAction(1000000));
    EXPECT_FALSE(p.keyUpAction(200));
    EXPECT_FALSE(p.isNoteSustaining(128));
    EXPECT_FALSE(p.isAnyKeyDown());
}
