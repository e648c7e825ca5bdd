/*
 * Checks that the engine's notifications travel on a centre of their own and that their names
 * cannot be confused. The first test asks for the shared instance from several threads at once,
 * the second posts on its centre while an observer also listens on the platform's default centre,
 * and the third compares each name with its literal text. The centres outlive a single test, so an
 * observer added here has to be removed again before its test ends.
 */
#include "app/Audio/BaseParameter.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(LocalNotificationCenter, IsOneInstanceWithOneCentreApartFromThePlatformDefault) {
    // Both vectors have their full size before a thread starts, so each thread writes only its own
    // element and needs no lock.
    std::vector<LocalNotificationCenter*> seen(8, nullptr);
    std::vector<NotificationCenter*> centres(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing its own while the
        // thread runs; the vectors are captured by reference.
        threads.emplace_back([&, i] {
            seen[i] = &LocalNotificationCenter::shared();
            centres[i] = LocalNotificationCenter::shared().center().get();
        });
    }
    // Joining comes before the reads below: it makes the threads' writes visible, and a
    // std::thread destroyed while still joinable would terminate the program.
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], &LocalNotificationCenter::shared()) << i;
        EXPECT_EQ(centres[i], LocalNotificationCenter::shared().center().get()) << i;
    }
    ASSERT_NE(LocalNotificationCenter::shared().center(), nullptr);
    EXPECT_NE(LocalNotificationCenter::shared().center(), NotificationCenter::defaultCenter());
}

TEST(LocalNotificationCenter, PostsReachLocalObserversOnlyWithTheirObjectAndUserInfo) {
    const auto& center = LocalNotificationCenter::shared().center();
    std::vector<std::string> objects;
    std::uint8_t key = 0;
    int onDefault = 0;
    const auto local = center->addObserver(NotificationName::keyPressedViaMIDI, [&](const Notification& n) {
        // The typed look-ups give a pointer that is tested before use, so a post without a
        // matching object or key leaves the results as they were and the expectations below fail
        // instead of the observer crashing.
        if (const auto* uid = n.objectAs<std::string>()) objects.push_back(*uid);
        if (const auto* k = n.userInfoValue<std::uint8_t>(NotificationUserInfoKey::key)) key = *k;
    });
    const auto platform =
        NotificationCenter::defaultCenter()->addObserver(NotificationName::keyPressedViaMIDI, [&](const Notification&) {
            ++onDefault;
        });

    // The object and the key are built as the exact types the observer asks for: a bare literal
    // would be a character pointer and an int, not a std::string and a std::uint8_t.
    center->post(NotificationName::keyPressedViaMIDI, std::string("instrument-a"),
                 {{NotificationUserInfoKey::key, std::uint8_t{61}}});
    center->post(NotificationName::keyPressedViaMIDI, std::string("instrument-b"),
                 {{NotificationUserInfoKey::key, std::uint8_t{62}}});

    // Checked straight after the posts with no queue run in between, so the test relies on
    // delivery finishing before post returns. The order of the objects shows the order of
    // delivery, and key holds 62 because the second post overwrites 61.
    EXPECT_EQ(objects, (std::vector<std::string>{"instrument-a", "instrument-b"}));
    EXPECT_EQ(key, 62);
    EXPECT_EQ(onDefault, 0);
    // Both observers hold references to this function's locals, so they must be gone before it
    // returns; a later post of the same name would otherwise write to dead variables.
    center->removeObserver(local);
    NotificationCenter::defaultCenter()->removeObserver(platform);
}

TEST(LocalNotificationCenter, EngineNamesAreTheirOwnTextsAndDistinct) {
    struct Case {
        const std::string& name;
        const char* text;
    };
    const Case cases[] = {
        {NotificationName::keyPressedViaMIDI, "KeyPressedViaMIDI"},
        {NotificationName::keyReleasedViaMIDI, "KeyReleasedViaMIDI"},
        {NotificationName::recordingNoteStarted, "RecordingNoteStarted"},
        {NotificationName::pitchBendViaMIDI, "PitchBendViaMIDI"},
        {NotificationName::modWheelViaMIDI, "ModWheelViaMIDI"},
        {NotificationName::presetLoaded, "PresetLoaded"},
        {NotificationName::transportStarted, "TransportStarted"},
        {NotificationName::transportStopped, "TransportStopped"},
        {NotificationName::lfoValueChanged, "LFOValueChanged"},
        {NotificationName::sequencerStopped, "SequencerStopped"},
        {NotificationName::sequencerBeat, "SequencerBeat"},
        {NotificationName::sequencerBeatOn, "SequencerBeatOn"},
        {NotificationName::audioRouteChange, "AudioRouteChange"},
        {NotificationName::audioInterruptionBegan, "AudioInterruptionBegan"},
        {NotificationName::audioInterruptionEnded, "AudioInterruptionEnded"},
        {NotificationName::updateDisplay, "UpdateDisplay"},
        {NotificationName::midiKnobTouched, "MIDIKnobTouched"},
        {NotificationName::midiController, "MIDIController"},
        {NotificationName::sequencerReboot, "SequencerReboot"},
        {NotificationUserInfoKey::key, "key"},
        {NotificationUserInfoKey::pitchBend, "pitchBend"},
        {NotificationUserInfoKey::modwheel, "modwheel"},
        {NotificationUserInfoKey::preset, "preset"},
        {NotificationUserInfoKey::normalized, "normalized"},
        {NotificationUserInfoKey::param, "param"},
        {NotificationUserInfoKey::beatPosition, "beatPosition"},
        {NotificationUserInfoKey::displayText, "displayText"},
        {NotificationUserInfoKey::channel, "channel"},
        {NotificationUserInfoKey::controller, "controller"},
        {NotificationUserInfoKey::value, "value"},
    };
    // One set collects notification names, user-info keys and parameter identifiers alike; insert
    // reports false for a text already there, so a clash between the groups fails too.
    std::set<std::string> seen;
    for (const auto& c : cases) {
        EXPECT_EQ(c.name, c.text);
        EXPECT_TRUE(seen.insert(c.name).second) << c.text;
    }
    // The parameters' notifications are named by their bare identifiers, apart from the rest.
    for (std::size_t raw = 0; raw < kBaseParameterCount; ++raw) {
        // A parameter whose identifier were "key" or "value", for instance, would fail at the
        // insert below.
        const std::string name(identifier(static_cast<BaseParameter>(raw)));
        EXPECT_FALSE(name.empty()) << raw;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}
