#pragma once

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLTable.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

// Wave tables taken from the first channel of an audio file and written out as
// one-channel audio files. Control thread.
struct VLTableAudioFile {
    // A table of the file's length holding its first channel, typed `sine` with phase 0;
    // when the samples cannot be read whole as floats the table keeps a generated sine cycle.
    static VLTable fromFile(VLAudioFile& file);

    // The table of the file at `url`; none when the file cannot be opened (the error is
    // logged) or its samples cannot be read whole as floats.
    static std::shared_ptr<VLTable> fromAudioFile(const std::filesystem::path& url);

    // Writes the values as a one-channel file `name` + ".caf" in the temporary folder, in
    // the framework's sample rate; a failure is logged with "cannot write to " and the name.
    static std::expected<void, Error> writeToAudioFile(const VLTable& table, const std::string& name);
};
