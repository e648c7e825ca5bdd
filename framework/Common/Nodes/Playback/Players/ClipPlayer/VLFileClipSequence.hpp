#pragma once

#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipMerger.hpp"
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLFileClip.hpp"

#include <memory>
#include <vector>

// A sorted, overlap-free list of file clips that owns a merger and builds its pieces.
// Control thread.
class VLFileClipSequence : public ClipMergeDelegate, public std::enable_shared_from_this<VLFileClipSequence> {
public:
    // An invalid list is logged and leaves the sequence empty.
    static std::shared_ptr<VLFileClipSequence> create(const std::vector<std::shared_ptr<VLFileClip>>& clips);

    // A new file clip on the same file; none for clips of another kind.
    std::shared_ptr<VLClip> newClip(const std::shared_ptr<VLClip>& clip, double time, double offset,
                                    double duration) override;

    const std::vector<std::shared_ptr<VLFileClip>>& clips() const { return clips_; }
    // Validates and stores the sorted list; a refused list is logged and the old one stays.
    virtual void setClips(const std::vector<std::shared_ptr<VLFileClip>>& clips);
    // Merges the clip in; it wins over the clips it covers.
    virtual void add(const std::shared_ptr<VLFileClip>& clip);

    VLClipMerger& clipMerger() { return clipMerger_; }

protected:
    VLFileClipSequence() = default;

private:
    VLClipMerger clipMerger_;
    std::vector<std::shared_ptr<VLFileClip>> clips_;
};
