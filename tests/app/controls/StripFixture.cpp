/*
 * Builds a temporary folder of plain-coloured PNG frames and points the global resource directory
 * at it until the fixture is destroyed. The frame number travels in the red channel and is read
 * back from a centre pixel.
 */
#include "StripFixture.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "platform/uikit/CGContext.hpp"

#include <atomic>
#include <cmath>

StripFixture::StripFixture() : saved_(platform::resourceDirectory()) {
    static std::atomic<int> made{0};
    // A new folder each time: images by name are kept by path once decoded.
    folder_ = std::filesystem::path(platform::temporaryDirectory()) / ("strips-" + std::to_string(made++));
    std::filesystem::create_directories(folder_);
    platform::setResourceDirectory(folder_);
}

// The old resource directory comes back before the folder goes, and the error code keeps a failed
// removal from throwing out of a destructor.
StripFixture::~StripFixture() {
    platform::setResourceDirectory(saved_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void StripFixture::writeImage(const std::string& name, double red) {
    auto image = UIGraphicsImageRenderer({8, 8}).image([&](CGContext& context) {
        context.setFillColor(UIColor(red, 0.5, 0.5, 1));
        context.fill(CGRect(0, 0, 8, 8));
    });
    image->writePNG(folder_ / (name + ".png"));
}

// Numbers must stay within 0...255 to fit the red channel.
void StripFixture::writeStrip(const std::string& prefix, int first, int last, const std::set<int>& missing) {
    for (int n = first; n <= last; ++n)
        if (!missing.count(n)) writeImage(prefix + std::to_string(n), n / 255.0);
}

int StripFixture::frameNumber(const std::shared_ptr<const UIImage>& image) {
    if (!image) return -1;
    return static_cast<int>(std::lround(image->pixel(4, 4).red * 255));
}
