/*
 * Builds file clips: fromURL() opens the file and goes through create(), and the constructor
 * stores the values unchecked.
 */
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLFileClip.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLLog.hpp"

#include <system_error>

VLFileClip::VLFileClip(std::shared_ptr<VLAudioFile> audioFile, double time, double offset, double duration)
    : audioFile_(std::move(audioFile)), time_(time), offset_(offset), duration_(duration) {
    // Resolved once, here: a later setAudioFile() or setDuration(0) does not bring in the file's
    // length again, and without a file the duration stays 0.
    if (duration_ == 0 && audioFile_) duration_ = audioFile_->duration();
}

std::shared_ptr<VLFileClip> VLFileClip::create(std::shared_ptr<VLAudioFile> audioFile, double time, double offset,
                                               double duration) {
    return std::shared_ptr<VLFileClip>(new VLFileClip(std::move(audioFile), time, offset, duration));
}

std::shared_ptr<VLFileClip> VLFileClip::fromURL(const std::filesystem::path& url) {
    // With an error code the existence check cannot throw; a check that fails counts as no file.
    std::error_code ec;
    if (!std::filesystem::exists(url, ec)) return nullptr;
    auto file = VLAudioFile::forReading(url);
    if (!file) {
        VLLog(file.error().localizedDescription());
        return nullptr;
    }
    return create(std::move(*file), 0, 0, 0);
}
