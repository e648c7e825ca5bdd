#pragma once

#include "app/Shell/RootScreen.hpp"
#include "app/Shell/URLOpener.hpp"

#include <memory>
#include <string>
#include <vector>

// A root screen that records what the delegate asks of it.
class RecordingRootScreen : public RootScreen {
public:
    std::shared_ptr<Conductor> conductor() const override { return engineOwner; }
    void showChildPanel(ChildView panel) override {
        actions.push_back(panel == ChildView::aboutView ? "about panel" : "panel " + std::to_string(static_cast<int>(panel)));
    }
    void showAboutMePage() override { actions.push_back("about me"); }

    std::shared_ptr<Conductor> engineOwner;
    std::vector<std::string> actions;
};

// An opener that records the pages it was asked to open.
class RecordingOpener : public URLOpener {
public:
    void open(const std::string& page) override { pages.push_back(page); }
    std::vector<std::string> pages;
};
