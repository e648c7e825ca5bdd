/*
 * Keeps file clips in order by leaving the work to the merger: setClips() stores what validation
 * returns and add() what a merge returns, each replacing the whole list. The merger has the
 * sequence as its delegate, which offers newClip() for building pieces.
 */
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLFileClipSequence.hpp"

#include "framework/Common/Internals/VLLog.hpp"

std::shared_ptr<VLFileClipSequence> VLFileClipSequence::create(const std::vector<std::shared_ptr<VLFileClip>>& clips) {
    auto sequence = std::shared_ptr<VLFileClipSequence>(new VLFileClipSequence());
    // Done here because a constructor cannot yet hand out a shared pointer to its own object.
    sequence->clipMerger_.setMergeDelegate(sequence);
    sequence->setClips(clips);
    return sequence;
}

std::shared_ptr<VLClip> VLFileClipSequence::newClip(const std::shared_ptr<VLClip>& clip, double time, double offset,
                                                    double duration) {
    auto fileClip = std::dynamic_pointer_cast<VLFileClip>(clip);
    if (!fileClip) return nullptr;
    return VLFileClip::create(fileClip->audioFile(), time, offset, duration);
}

void VLFileClipSequence::setClips(const std::vector<std::shared_ptr<VLFileClip>>& clips) {
    auto sorted = VLClipMerger::validateClips(clips);
    if (!sorted) {
        VLLog(clipMergeErrorAsError(sorted.error()).localizedDescription());
        return;
    }
    clips_ = std::move(*sorted);
}

void VLFileClipSequence::add(const std::shared_ptr<VLFileClip>& clip) {
    // The merger works on the base clip type, so the list is widened for the call and narrowed
    // again afterwards; results of another kind are dropped.
    const std::vector<std::shared_ptr<VLClip>> existing(clips_.begin(), clips_.end());
    std::vector<std::shared_ptr<VLFileClip>> merged;
    for (const auto& c : clipMerger_.merge(clip, existing))
        if (auto fileClip = std::dynamic_pointer_cast<VLFileClip>(c)) merged.push_back(std::move(fileClip));
    clips_ = std::move(merged);
}
