#pragma once

#include "framework/Common/Nodes/Playback/Sampler/VLSFZLoadResult.hpp"

#include <filesystem>

class VLSampler;

// The instrument's SFZ loader: reads every line's opcodes in file order, values staying in force until set
// again or reset by "<global>"; a line that names a sample with "sample=" (the rest of the line, backslashes
// read as slashes, relative to the SFZ file's folder) loads it with the values in force, beside the samples
// sounding. Once a sample has loaded the voices stop, the key map is rebuilt with the new samples and the voices
// restart; a file that cannot be read, or none of whose samples loads, is logged and leaves the sound in force.
// A sample that cannot be loaded is logged and skipped. Returns what was loaded and what failed. Control thread.
VLSFZLoadResult loadSFZAndFixBackslash(VLSampler& sampler, const std::filesystem::path& url);
