/*
 * Moves wave tables between memory and audio files. Both readers take their samples through one
 * check that the first channel is complete, but differ when it fails: one keeps the sine it
 * generated, the other returns null. Writing passes the table's values on as a single channel.
 */
#include "framework/Common/Internals/AudioFile/VLTableAudioFile.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <algorithm>
#include <limits>

namespace {

// The first channel when it holds the whole file, else none.
const std::vector<float>* wholeFirstChannel(VLAudioFile& file) {
    const std::int64_t n = file.samplesCount();
    // Table lengths are int, so a longer file is refused here before its samples are requested.
    if (n < 0 || n > std::numeric_limits<int>::max()) return nullptr;
    const auto& data = file.floatChannelData();
    if (!data || data->empty() || file.pcmBufferIsIncomplete()) return nullptr;
    const auto& first = data->front();
    // Points into the file's own data, so the file must outlive its use. The channel may hold more
    // than n samples; callers take the first n.
    return static_cast<std::int64_t>(first.size()) >= n ? &first : nullptr;
}

}  // namespace

VLTable VLTableAudioFile::fromFile(VLAudioFile& file) {
    // Clamped on its own because the table is built before the samples are checked.
    const std::int64_t n = std::clamp<std::int64_t>(file.samplesCount(), 0, std::numeric_limits<int>::max());
    VLTable table(VLTableType::sine, 0, static_cast<int>(n));
    if (const auto* first = wholeFirstChannel(file))
        table.replaceRange(0, static_cast<int>(n), std::span<const float>(first->data(), static_cast<std::size_t>(n)));
    return table;
}

std::shared_ptr<VLTable> VLTableAudioFile::fromAudioFile(const std::filesystem::path& url) {
    auto file = VLAudioFile::forReading(url);
    if (!file) {
        VLLog(file.error().localizedDescription());
        return nullptr;
    }
    const auto* first = wholeFirstChannel(**file);
    if (!first) return nullptr;
    // The narrowing cast cannot lose digits: wholeFirstChannel has already limited the count to
    // the int range.
    auto table = std::make_shared<VLTable>(VLTableType::sine, 0, static_cast<int>((*file)->samplesCount()));
    table->replaceRange(0, table->count(), std::span<const float>(first->data(), static_cast<std::size_t>(table->count())));
    return table;
}

std::expected<void, Error> VLTableAudioFile::writeToAudioFile(const VLTable& table, const std::string& name) {
    // The braces wrap the values as a list of one channel.
    auto file = VLAudioFile::createFileFromFloats({table.content()}, VLAudioFile::BaseDirectory::temp, name);
    if (!file) {
        VLLog("cannot write to " + name);
        return std::unexpected(file.error());
    }
    (*file)->close();
    return {};
}
