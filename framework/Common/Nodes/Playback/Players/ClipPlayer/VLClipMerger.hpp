#pragma once

#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClip.hpp"
#include "platform/foundation/Error.hpp"

#include <algorithm>
#include <expected>
#include <memory>
#include <vector>

// Why a clip list was refused.
enum class ClipMergeError { clipInvalid = 0, clipsOverlap = 1 };

// The error as a platform error ("ClipMergeError" domain, the case as code, the generic
// description). Any thread.
Error clipMergeErrorAsError(ClipMergeError error);

// What the merger asks for the pieces it cuts out of partly covered clips.
class ClipMergeDelegate {
public:
    virtual ~ClipMergeDelegate() = default;
    // A new clip on the source of `clip` with exactly these values, or none.
    virtual std::shared_ptr<VLClip> newClip(const std::shared_ptr<VLClip>& clip, double time, double offset,
                                            double duration) = 0;
    // Told of each existing clip dropped whole because the new clip covers it; nothing by default.
    virtual void clipWillBeRemoved(const std::shared_ptr<VLClip>& clip) { (void)clip; }
};

// Keeps clip lists sorted and free of overlaps: validation of a list, and merging of a
// new clip that wins over the clips it covers. All values are compared exactly. The
// delegate is held weakly and called on the caller's thread. Control thread.
class VLClipMerger {
public:
    virtual ~VLClipMerger() = default;

    std::shared_ptr<ClipMergeDelegate> mergeDelegate() const { return mergeDelegate_.lock(); }
    virtual void setMergeDelegate(const std::shared_ptr<ClipMergeDelegate>& delegate) { mergeDelegate_ = delegate; }

    // The list sorted by time (stable), or the first invalid clip or overlap met in that
    // order. Clips that touch pass. Logs nothing.
    template <class Clip>
    static std::expected<std::vector<std::shared_ptr<Clip>>, ClipMergeError> validateClips(
        std::vector<std::shared_ptr<Clip>> clips) {
        sortByTime(clips);
        double previousEnd = 0;
        for (const auto& clip : clips) {
            if (!clip || !clip->isValid()) return std::unexpected(ClipMergeError::clipInvalid);
            if (clip->time() < previousEnd) return std::unexpected(ClipMergeError::clipsOverlap);
            previousEnd = clip->endTime();
        }
        return clips;
    }

    // `clips` with `clip` inserted: clips it covers are dropped, clips it covers in part
    // are replaced by the delegate's pieces of what is left; sorted by time. An invalid
    // new clip returns `clips` unchanged. Never fails; problems are logged.
    virtual std::vector<std::shared_ptr<VLClip>> merge(const std::shared_ptr<VLClip>& clip,
                                                       const std::vector<std::shared_ptr<VLClip>>& clips);

    template <class Clip>
    static void sortByTime(std::vector<std::shared_ptr<Clip>>& clips) {
        std::stable_sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) {
            return a && b && a->time() < b->time();
        });
    }

private:
    void accept(const std::shared_ptr<VLClip>& from, double time, double offset, double duration,
                std::vector<std::shared_ptr<VLClip>>& result) const;

    std::weak_ptr<ClipMergeDelegate> mergeDelegate_;
};
