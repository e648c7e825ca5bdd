#pragma once

#include "extension/AudioUnit/Kestro_AudioUnit.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/PlugInHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A host of a new Kestro unit, on its own virtual clock or a shared one.
inline std::unique_ptr<testkit::PlugInHost> makeKestroHost(VirtualClock* clock = nullptr) {
    return std::make_unique<testkit::PlugInHost>(
        []() -> std::shared_ptr<VLAUv3ExtensionAudioUnit> {
            auto made = Kestro_AudioUnit::create();
            return made ? *made : nullptr;
        },
        clock);
}

// One notification as an observer of the local centre saw it.
struct SeenPost {
    std::string name;
    std::any object;
    NotificationUserInfo userInfo;
};

// A host with one Kestro unit under the virtual clock, a record of every local notification,
// and helpers for the host-visible values.
class KestroUnitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        token_ = LocalNotificationCenter::shared().center()->addObserver(
            "", [this](const Notification& n) { seen.push_back({n.name, n.object, n.userInfo}); });
        host = makeHost();
        ASSERT_NE(host->unit(), nullptr);
        // The delayed start-up steps (default sounds, clock timer) have run.
        host->advance(1.5);
        seen.clear();
    }
    void TearDown() override {
        host.reset();
        LocalNotificationCenter::shared().center()->removeObserver(token_);
    }
    static std::unique_ptr<testkit::PlugInHost> makeHost() { return makeKestroHost(); }
    Kestro_AudioUnit& unit() const { return static_cast<Kestro_AudioUnit&>(*host->unit()); }
    Conductor& conductor() const { return *unit().conductor(); }
    float value(BaseParameter parameter) const { return conductor().parameter(parameter)->param->value(); }
    void set(BaseParameter parameter, float v) const { conductor().parameter(parameter)->param->setValue(v); }
    std::vector<float> allValues() const {
        std::vector<float> values;
        for (const auto& p : conductor().allParameters()) values.push_back(p->param->value());
        return values;
    }
    int count(const std::string& name) const {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const SeenPost& s) { return s.name == name; }));
    }
    static bool logged(const platform::CapturedLog& log, const std::string& text) {
        const auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    std::unique_ptr<testkit::PlugInHost> host;
    std::vector<SeenPost> seen;

private:
    NotificationCenter::ObserverToken token_{};
};
