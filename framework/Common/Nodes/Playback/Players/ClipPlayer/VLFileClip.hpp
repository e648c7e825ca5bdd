#pragma once

#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClip.hpp"

#include <filesystem>
#include <memory>

// A clip taken from an audio file. Its four fields are plain values: writing one stores
// it and checks nothing. Control thread.
class VLFileClip : public FileClip {
public:
    // A clip of the four values; a duration of exactly 0 stands for the file's whole duration.
    static std::shared_ptr<VLFileClip> create(std::shared_ptr<VLAudioFile> audioFile, double time, double offset,
                                              double duration);
    // The whole file at timeline position 0; none when no file is at the path (nothing
    // logged) or the file cannot be read (its error logged).
    static std::shared_ptr<VLFileClip> fromURL(const std::filesystem::path& url);

    std::shared_ptr<VLAudioFile> audioFile() const override { return audioFile_; }
    virtual void setAudioFile(std::shared_ptr<VLAudioFile> file) { audioFile_ = std::move(file); }
    double time() const override { return time_; }
    virtual void setTime(double time) { time_ = time; }
    double offset() const override { return offset_; }
    virtual void setOffset(double offset) { offset_ = offset; }
    double duration() const override { return duration_; }
    virtual void setDuration(double duration) { duration_ = duration; }

protected:
    VLFileClip(std::shared_ptr<VLAudioFile> audioFile, double time, double offset, double duration);

private:
    std::shared_ptr<VLAudioFile> audioFile_;
    double time_;
    double offset_;
    double duration_;
};
