#pragma once

#include "app/Audio/Conductor.hpp"
#include "app/panels/PresetsController.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/ParameterValuePair.hpp"
#include "app/presets/PresetsManager.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/NodeGraph.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The presets screen against a real offline Conductor and a presets manager whose banks
// are the fixture's, in the test's own XDG folders, on the virtual clock:
//   Favorites  (no number)  B1
//   Bank A     #0           A0 A1 A2
//   Bank B     #1           B0 B1
//   Bank C     #2           C0
// Each preset's uid is its lower-cased name; its cutoff is 0.1 plus a tenth per position
// in All, so a load reads back through the parameter tree.
void registerPresetsPanelStoryboard();

class PresetsScreen : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        home.emplace();
        clock.emplace();
        registerPresetsPanelStoryboard();
        conductor = Conductor::create(Deliverable::standalone);
        manager = PresetsManager::create({});
        manager->banksLoaded = {bank("Favorites", std::nullopt, {"B1"}), bank("Bank A", 0, {"A0", "A1", "A2"}),
                                bank("Bank B", 1, {"B0", "B1"}), bank("Bank C", 2, {"C0"})};
        for (const auto& b : manager->banksLoaded) saveBank(b);
    }

    void TearDown() override {
        screen.reset();
        window.reset();
        conductor.reset();
        settle();
        clock.reset();
        home.reset();
        NodeGraph::TearDown();
    }

    static InstrumentPreset preset(const std::string& name) {
        InstrumentPreset p(name);
        std::string uid = name;
        for (char& c : uid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        p.uid = uid;
        p.infoText = name + " described";
        static const std::vector<std::string> order{"A0", "A1", "A2", "B0", "B1", "C0"};
        const auto at = std::find(order.begin(), order.end(), name) - order.begin();
        p.parameterValues.clear();
        p.parameterValues.push_back(std::make_shared<const ParameterValuePair>(
            hostIdentifier(BaseParameter::cutoff), static_cast<float>(0.1 + 0.1 * static_cast<double>(at))));
        return p;
    }

    static PresetBank bank(const std::string& name, std::optional<int> number, const std::vector<std::string>& presets) {
        std::vector<InstrumentPreset> list;
        for (const auto& p : presets) list.push_back(preset(p));
        return PresetBank(std::nullopt, name, list,
                          number ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*number)) : std::nullopt,
                          name != "Favorites");
    }

    // The screen from its storyboard, shown in a headless window of the panel's size.
    void show(CGSize size = {1024, 440}) { showIn(UIWindow::headless(CGRect(0, 0, size.width, size.height))); }

    // The screen from its storyboard, filling the given window.
    void showIn(std::shared_ptr<UIWindow> shownIn) {
        screen = UIStoryboard::named("PresetsPanel")->instantiateViewController<PresetsController>("PresetsController");
        ASSERT_TRUE(screen);
        ASSERT_TRUE(shownIn);
        screen->presetsList = manager;
        screen->conductor = conductor;
        screen->documentDirectory = home->root();
        window = std::move(shownIn);
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
        settle();
    }

    // Runs the queued main-queue work and lays the window out.
    void settle(double seconds = 0) {
        if (clock) clock->advance(seconds);
        if (window) window->layoutIfNeeded();
        if (clock) clock->advance(0);
    }

    // Loads through the conductor and lets the load finish.
    void load(const std::string& name) {
        conductor->loadPreset(*find(name));
        settle(0.2);
    }

    std::optional<InstrumentPreset> find(const std::string& name) const {
        for (const auto& b : manager->banksLoaded)
            for (const auto& p : b.presets)
                if (p.name == name) return p;
        return std::nullopt;
    }

    std::string current() const { return conductor->currentPreset ? conductor->currentPreset->name : "none"; }
    float cutoff() const { return conductor->parameter(BaseParameter::cutoff)->param->value(); }

    std::vector<std::string> rows(const std::weak_ptr<UITableView>& outlet);
    std::optional<int> selectedRow(const std::weak_ptr<UITableView>& outlet) const {
        auto table = outlet.lock();
        const auto path = table ? table->indexPathForSelectedRow() : std::nullopt;
        return path ? std::optional<int>(path->row) : std::nullopt;
    }
    void showNamed(const std::string& name);
    void tapRow(const std::weak_ptr<UITableView>& outlet, int row);
    PresetBank bankOnDisk(const std::string& name) const;
    std::vector<std::string> namesIn(const std::string& bankName) const;

    std::optional<testkit::PrivateHome> home;
    std::optional<VirtualClock> clock;
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<PresetsManager> manager;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<PresetsController> screen;
};
