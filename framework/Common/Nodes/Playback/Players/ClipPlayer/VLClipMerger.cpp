/*
 * Inserts a clip into a timeline so that it wins over whatever it overlaps. `merge` keeps
 * untouched clips, drops covered ones and trims the rest by asking the delegate, through `accept`,
 * for replacement pieces. Without a delegate, or with a wrong piece, the trimmed clip's remainder
 * is simply lost and logged.
 */
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipMerger.hpp"

#include "framework/Common/Internals/VLLog.hpp"

Error clipMergeErrorAsError(ClipMergeError error) { return Error("ClipMergeError", static_cast<std::int64_t>(error)); }

std::vector<std::shared_ptr<VLClip>> VLClipMerger::merge(const std::shared_ptr<VLClip>& clip,
                                                         const std::vector<std::shared_ptr<VLClip>>& clips) {
    if (!clip || !clip->isValid()) {
        VLLog("AudioSequence.add - clip invalid");
        return clips;
    }
    std::vector<std::shared_ptr<VLClip>> result{clip};
    for (const auto& existing : clips) {
        if (!existing) continue;
        if (!clip->overlaps(*existing)) {
            result.push_back(existing);
            continue;
        }
        if (clip->time() <= existing->time() && clip->endTime() >= existing->endTime()) {
            if (auto delegate = mergeDelegate()) delegate->clipWillBeRemoved(existing);
            continue;
        }
        // A new clip inside an existing one leaves two pieces. With the new clip at 4 to 6 s over
        // one at 0 to 10 s with offset 0, `cut` is 6: the tail gets time 6, offset 6, duration 4,
        // and the head below gets time 0, offset 0, duration 4.
        if (clip->endTime() < existing->endTime()) {
            const double cut = clip->endTime() - existing->time();
            accept(existing, existing->time() + cut, existing->offset() + cut, existing->duration() - cut, result);
        }
        if (clip->time() > existing->time())
            accept(existing, existing->time(), existing->offset(), clip->time() - existing->time(), result);
    }
    sortByTime(result);
    return result;
}

void VLClipMerger::accept(const std::shared_ptr<VLClip>& from, double time, double offset, double duration,
                          std::vector<std::shared_ptr<VLClip>>& result) const {
    auto delegate = mergeDelegate();
    if (!delegate) {
        VLLog("No mergeDelegate");
        return;
    }
    auto piece = delegate->newClip(from, time, offset, duration);
    if (!piece) {
        VLLog(" No clip returned from mergeDelegate");
        return;
    }
    if (!piece->isValid() || piece->time() != time || piece->offset() != offset || piece->duration() != duration) {
        VLLog("mergeDelegate not setting correct values, existing clip was removed");
        return;
    }
    result.push_back(std::move(piece));
}
