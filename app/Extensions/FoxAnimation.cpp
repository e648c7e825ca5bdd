/*
 * Loads numbered images and strings them into one animation; foxAnimation takes its frames from
 * foxFrames.
 */
#include "app/Extensions/FoxAnimation.hpp"

std::vector<std::shared_ptr<const UIImage>> foxFrames(const std::string& prefix, int count, bool flipped) {
    std::vector<std::shared_ptr<const UIImage>> frames;
    for (int i = 0; i < count; ++i) {
        auto image = UIImage::named(prefix + std::to_string(i));
        // A gap shortens the list: with a count of 3 and number 1 missing, frames 0 and 2 remain.
        if (!image) continue;
        frames.push_back(flipped ? image->withHorizontallyFlippedOrientation() : image);
    }
    return frames;
}

std::shared_ptr<const UIImage> foxAnimation(const std::string& prefix, int count, double durationSeconds,
                                            bool flipped) {
    return UIImage::animatedImage(foxFrames(prefix, count, flipped), durationSeconds);
}
