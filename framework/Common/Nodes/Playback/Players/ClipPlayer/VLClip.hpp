#pragma once

#include <memory>

class VLAudioFile;

// A stretch of audio on a timeline: it starts at `time`, takes its audio from its source
// starting `offset` seconds in, and lasts `duration` seconds. The merger and the clip
// player read clips only through these three values (and the file of a `FileClip`).
class VLClip {
public:
    virtual ~VLClip() = default;

    virtual double time() const = 0;
    virtual double offset() const = 0;
    virtual double duration() const = 0;

    // True when time >= 0, offset >= 0 and duration > 0; any NaN makes the clip invalid.
    bool isValid() const { return time() >= 0 && offset() >= 0 && duration() > 0; }
    double endTime() const { return time() + duration(); }
    // True when the two clips share some time; clips that only touch do not overlap.
    bool overlaps(const VLClip& other) const { return time() < other.endTime() && other.time() < endTime(); }
};

// A clip whose audio comes from an audio file.
class FileClip : public VLClip {
public:
    virtual std::shared_ptr<VLAudioFile> audioFile() const = 0;
};
