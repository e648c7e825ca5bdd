/*
 * Turns operation graphs into stack program texts, ordered so that the value for channel 0 ends on
 * top.
 */
#include "framework/core/Operations/VLOperationProgramText.hpp"

#include "framework/Common/Internals/VLLog.hpp"

namespace operation_text {

std::string fromResult(const std::shared_ptr<VLComputedParameter>& result, const char* failure) {
    // A null result fails both casts and so ends in the log call as well.
    if (auto mono = std::dynamic_pointer_cast<VLOperation>(result)) return mono->sporth() + " dup ";
    if (auto stereo = std::dynamic_pointer_cast<VLStereoOperation>(result)) return stereo->sporth() + " swap ";
    VLLog(failure);
    return {};
}

std::string fromChannels(int channelCount, const std::vector<std::shared_ptr<VLOperation>>& operations,
                         const char* failure) {
    if (operations.empty() || !operations[0]) {
        VLLog(failure);
        return {};
    }
    if (channelCount != 2) return operations[0]->sporth();
    if (operations.size() < 2 || !operations[1]) return operations[0]->sporth() + " dup ";
    const std::string right = operations[1]->sporth();
    // The text that runs last leaves its value on top: "R" and "L" joined as "R L" give L to
    // channel 0.
    return right + " " + operations[0]->sporth();
}

} // namespace operation_text
