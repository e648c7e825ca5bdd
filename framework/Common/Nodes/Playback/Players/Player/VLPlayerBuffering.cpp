/*
 * Fills the PCM buffer with the region between the start and end times and then applies
 * normalising, reversing and fading to it. It first works out the region in frames, then decides
 * from those frames and the update flags whether the present buffer will do. The processed buffer
 * and its frame bounds are kept for the next comparison.
 */
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"

#include "framework/Common/Internals/AudioFile/VLPCMBuffer.hpp"
#include "framework/Common/Internals/VLLog.hpp"

#include <cstdint>

void VLPlayer::updateBuffer(bool force) {
    if (!isBuffered()) return;
    const auto& file = audioFile();
    if (!file) return;
    const double rate = file->fileFormat().sampleRate();
    const double length = static_cast<double>(file->length()) / rate;
    std::int64_t first;
    std::int64_t end;
    // Times count along the reversed sound, so the region is mirrored: 2 to 5 seconds of a 10
    // second file reads seconds 5 to 8, which after reversal plays from 8 back to 5.
    if (isReversed()) {
        first = static_cast<std::int64_t>((endTime() > 0 ? length - endTime() : length) * rate);
        end = static_cast<std::int64_t>((length - startTime()) * rate);
    } else {
        first = static_cast<std::int64_t>(startTime() * rate);
        end = static_cast<std::int64_t>(endTime() * rate);
    }
    bool changed = force || !buffer_ || startingFrame_ != first || endingFrame_ != end;
    if (loop.needsUpdate) changed = changed || isLooping();
    // A pending fade change forces a new buffer even for the same region, but only while a fade is
    // set.
    const bool needed = fade.needsUpdate ? (changed || isFaded()) : changed;
    if (!needed) {
        VLLog("No buffer update needed");
        return;
    }
    if (file->length() < 1) {
        VLLog("ERROR updateBuffer: Could not set PCM buffer -> " + file->url().filename().string() + " length = 0.");
        return;
    }
    const std::int64_t total = end - first;
    // A region beyond 32-bit frame counts is refused like an empty one.
    if (total <= 0 || total > UINT32_MAX) {
        VLLog("Error, endFrame must be after startFrame. Unable to fill buffer.");
        return;
    }
    frameCount_ = static_cast<std::uint32_t>(total);
    // Read into a separate buffer, so that a failed read leaves the present one in place.
    auto fresh = AVAudioPCMBuffer::create(file->processingFormat(), frameCount_);
    if (!fresh) return;
    file->setFramePosition(first);
    if (auto read = file->readIntoBuffer(*fresh, frameCount_); !read) {
        VLLog("ERROR VLPlayer: Couldn't read data into buffer. " + read.error().localizedDescription());
        return;
    }
    buffer_ = std::move(fresh);
    if (isLooping()) loop.needsUpdate = false;
    // Each step works on the result of the one before, and one that yields nothing leaves it as it
    // was. Fading comes last so that the fade-in falls on the start of what is heard, even when
    // reversed.
    if (isNormalized()) {
        if (auto normalized = VLPCMBuffer::normalize(buffer_)) buffer_ = std::move(normalized);
    }
    if (isReversed()) {
        if (auto reversed = VLPCMBuffer::reverse(*buffer_)) buffer_ = std::move(reversed);
    }
    if (isFaded() && isBufferFaded()) {
        const auto exponential = static_cast<VLSettings::RampType>(1);
        if (auto faded = VLPCMBuffer::fade(buffer_, fade.inTime(), fade.outTime(), exponential, exponential))
            buffer_ = std::move(faded);
        fade.needsUpdate = false;
    }
    // Stored only after success, so a new region whose read failed is tried again on the next
    // call.
    startingFrame_ = first;
    endingFrame_ = end;
}
