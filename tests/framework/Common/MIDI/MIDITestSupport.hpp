#pragma once

// Shared pieces of the MIDI object's tests: a listener that records every
// call as text, a fixture on the in-process bus with a captured log.

#include "framework/Common/MIDI/VLMIDI.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace miditest {

// The message of a framework log line "file:function:line:message (file:function:line)".
inline std::string messageText(const std::string& line) {
    std::size_t start = 0;
    for (int colon = 0; colon < 3; ++colon) {
        std::size_t at = line.find(':', start);
        if (at == std::string::npos) return line;
        start = at + 1;
    }
    std::size_t end = line.rfind(" (");
    if (end == std::string::npos || end < start) return line.substr(start);
    return line.substr(start, end - start);
}

inline std::vector<std::string> messagesOf(const platform::CapturedLog& log) {
    std::vector<std::string> texts;
    for (const auto& message : log.messages()) texts.push_back(messageText(message));
    return texts;
}

// The lines the listeners' defaults write for the client's notifications, which the
// receive thread delivers whenever it gets to them.
inline bool isNotificationLine(const std::string& message) {
    return message == "MIDI Notification received." || message == "MIDI Property Has Changed.";
}

inline std::string portText(std::optional<MIDIUniqueID> port) {
    return port ? std::to_string(*port) : std::string("none");
}

// Calls recorded as lines, from any thread.
class CallLog {
public:
    void add(std::string text) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(text));
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Records each call as one line, e.g. "noteOn 60 100 ch0 port5 @0".
class RecordingListener : public VLMIDIListener, public CallLog {
public:
    explicit RecordingListener(std::string tag = {}, bool recordSetupChanges = false)
        : tag_(std::move(tag)), recordSetupChanges_(recordSetupChanges) {}

    void receivedMIDINoteOn(std::uint8_t n, std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                            std::uint64_t o) override {
        add("noteOn " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c), p, o);
    }
    void receivedMIDINoteOff(std::uint8_t n, std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                             std::uint64_t o) override {
        add("noteOff " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c), p, o);
    }
    void receivedMIDIController(std::uint8_t n, std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                                std::uint64_t o) override {
        add("controller " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c), p, o);
    }
    void receivedMIDIAftertouch(std::uint8_t n, std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                                std::uint64_t o) override {
        add("polyAftertouch " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c), p, o);
    }
    void receivedMIDIAftertouch(std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                                std::uint64_t o) override {
        add("aftertouch " + std::to_string(v) + " ch" + std::to_string(c), p, o);
    }
    void receivedMIDIPitchWheel(std::uint16_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                                std::uint64_t o) override {
        add("pitchWheel " + std::to_string(v) + " ch" + std::to_string(c), p, o);
    }
    void receivedMIDIProgramChange(std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                                   std::uint64_t o) override {
        add("program " + std::to_string(v) + " ch" + std::to_string(c), p, o);
    }
    void receivedMIDISystemCommand(std::span<const std::uint8_t> d, std::optional<MIDIUniqueID> p,
                                   std::uint64_t o) override {
        std::string text = "system";
        for (auto b : d) text += " " + std::to_string(b);
        add(text, p, o);
    }
    void receivedMIDISetupChange() override {
        if (recordSetupChanges_) addPlain("setupChange");
    }

private:
    void add(const std::string& text, std::optional<MIDIUniqueID> port, std::uint64_t offset) {
        addPlain(text + " port" + portText(port) + " @" + std::to_string(offset));
    }
    void addPlain(const std::string& text) { CallLog::add(tag_.empty() ? text : tag_ + ": " + text); }
    std::string tag_;
    bool recordSetupChanges_;
};

// Each test starts on a fresh in-process bus with the log captured.
class MIDIFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MIDIInProcessBus::activate();
        log_ = std::make_unique<platform::CapturedLog>();
    }
    void TearDown() override {
        log_.reset();
        platform::MIDIInProcessBus::activate();
    }

    static void settle() { ASSERT_TRUE(platform::MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout)); }

    // The messages so far, in order, without the notification lines: those arrive at any
    // time after a change to the bus's endpoints.
    std::vector<std::string> logged() const {
        auto messages = allLogged();
        std::erase_if(messages, isNotificationLine);
        return messages;
    }
    // Every message so far; settle() first when notification lines are among them.
    std::vector<std::string> allLogged() const { return messagesOf(*log_); }
    std::size_t loggedCount(const std::string& text) const {
        auto messages = allLogged();
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), text));
    }
    void clearLog() { log_->clear(); }

    std::unique_ptr<platform::CapturedLog> log_;
};

// A fresh bus and captured log, with a MIDI object made on it.
class VLMIDIFixture : public MIDIFixture {
protected:
    void SetUp() override {
        MIDIFixture::SetUp();
        midi = VLMIDI::create();
    }
    std::shared_ptr<VLMIDI> midi;
};

} // namespace miditest
