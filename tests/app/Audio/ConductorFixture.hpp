#pragma once

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"

#include "platform/foundation/VirtualClock.hpp"
#include "support/NodeGraph.hpp"

#include <any>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The LFO and beat-clock section as a record of what the engine owner asked of it.
class RecordingClock : public ConductorClock {
public:
    void updateLFOModulation(double seconds) override { lfoSteps.push_back(seconds); }
    void processBeatClock(std::uint32_t frameCount, double beatPosition) override {
        beats.push_back({frameCount, beatPosition});
    }
    void snapBackLFO2Destinations() override { ++snapBacks; }
    void advanceLFOByFrames(std::uint32_t frames) override { lfoFrames.push_back(frames); }

    struct Beat {
        std::uint32_t frames;
        double position;
    };
    std::vector<double> lfoSteps;
    std::vector<std::uint32_t> lfoFrames;
    std::vector<Beat> beats;
    int snapBacks = 0;
};

// One notification as an observer of the local centre saw it.
struct Seen {
    std::string name;
    std::any object;
    NotificationUserInfo userInfo;
};

// A fresh offline engine, the virtual clock, a Conductor of the deliverable under test, and a
// record of every notification posted on the local centre.
class ConductorFixture : public testkit::NodeGraph, public ::testing::WithParamInterface<Deliverable> {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        clock.emplace();
        token = LocalNotificationCenter::shared().center()->addObserver(
            "", [this](const Notification& n) {
                const std::lock_guard lock(seenMutex);
                seen.push_back({n.name, n.object, n.userInfo});
            });
        conductor = Conductor::create(GetParam());
        seen.clear(); // construction announces every parameter's default
        recorder = std::make_shared<RecordingClock>();
        conductor->setClock(recorder);
    }
    void TearDown() override {
        conductor.reset();
        LocalNotificationCenter::shared().center()->removeObserver(token);
        clock.reset();
        NodeGraph::TearDown();
    }
    std::vector<std::string> names() const {
        const std::lock_guard lock(seenMutex);
        std::vector<std::string> list;
        for (const auto& s : seen) list.push_back(s.name);
        return list;
    }
    bool plugIn() const { return GetParam() == Deliverable::plugIn; }

    std::optional<VirtualClock> clock;
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<RecordingClock> recorder;
    // Notifications posted on other threads (MIDI input) arrive there: a test that reads
    // `seen` while they may come holds the lock.
    mutable std::mutex seenMutex;
    std::vector<Seen> seen;
    NotificationCenter::ObserverToken token{};
};

inline std::string deliverableName(const ::testing::TestParamInfo<Deliverable>& info) {
    return info.param == Deliverable::plugIn ? "PlugIn" : "Standalone";
}
