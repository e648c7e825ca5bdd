#pragma once

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

// Every setting at its default, a fresh shared session and a captured log, for each test.
class SettingsFixture : public testing::Test {
protected:
    void SetUp() override {
        VLSettings::restoreDefaults();
        AVAudioSession::sharedInstance()->reset();
    }
    void TearDown() override {
        VLSettings::restoreDefaults();
        AVAudioSession::sharedInstance()->reset();
    }

    AVAudioSession& session() { return *AVAudioSession::sharedInstance(); }

    platform::CapturedLog log;
};
