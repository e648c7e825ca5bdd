#pragma once

#include "app/presets/AssetsBundle.hpp"
#include "platform/avfaudio/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A scratch resource folder that holds an assets bundle with the folders "Sounds/Sub" and
// "Sounds/Sampler Instruments"; VELORA_RESOURCE_DIR points at it for the test.
class BundleFixture : public testing::Test {
protected:
    BundleFixture()
        : scratch_(std::string("bundle-") + testing::UnitTest::GetInstance()->current_test_info()->name()),
          bundle(scratch_.path / kAssetsBundleIdentifier) {
        std::filesystem::create_directories(bundle / "Sounds" / "Sub");
        std::filesystem::create_directories(bundle / "Sounds" / "Sampler Instruments");
        if (const char* old = std::getenv("VELORA_RESOURCE_DIR")) previous_ = old;
        setenv("VELORA_RESOURCE_DIR", scratch_.path.c_str(), 1);
    }
    ~BundleFixture() override {
        if (previous_)
            setenv("VELORA_RESOURCE_DIR", previous_->c_str(), 1);
        else
            unsetenv("VELORA_RESOURCE_DIR");
    }

    // Writes `text` as the whole of the file at `relative` inside the bundle; returns its path.
    std::filesystem::path writeInBundle(const std::string& relative, std::string_view text) const {
        const auto file = bundle / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    const std::filesystem::path& resources() const { return scratch_.path; }

private:
    avfaudiotest::ScratchFolder scratch_;
    std::optional<std::string> previous_;

protected:
    std::filesystem::path bundle;
};
