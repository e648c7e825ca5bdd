#pragma once

#include "platform/uikit/UIImage.hpp"

#include <filesystem>
#include <set>
#include <string>

// A folder of small numbered film strips made for a test and made the main bundle's
// resources while the fixture lives. Frame n of a strip is one plain colour whose red
// channel is n / 255, so a test can tell which frame a view shows.
class StripFixture {
public:
    StripFixture();
    ~StripFixture();
    StripFixture(const StripFixture&) = delete;
    StripFixture& operator=(const StripFixture&) = delete;

    // Writes `prefix` + n for n from `first` to `last`, leaving out `missing`.
    void writeStrip(const std::string& prefix, int first, int last, const std::set<int>& missing = {});
    void writeImage(const std::string& name, double red);

    // The frame number an image of this fixture shows (-1 for none).
    static int frameNumber(const std::shared_ptr<const UIImage>& image);

private:
    std::filesystem::path folder_;
    std::filesystem::path saved_;
};
