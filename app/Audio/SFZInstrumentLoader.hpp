#pragma once

#include "framework/Common/Nodes/Playback/Sampler/VLSFZLoadResult.hpp"

#include <filesystem>

class VLSampler;

// The instrument's SFZ loader: reads every line's opcodes in file order, values staying in force until set
// again or reset by "<global>"; a line that names a sample with "sample=" (the rest of the line, backslashes
// read as slashes, relative to the SFZ file's folder) loads it with the values in force. The sampler's voices
// stop first and restart after the key map is rebuilt, on every path; a sample that cannot be loaded is logged
// and skipped. Returns what was loaded and what failed. Control thread.
VLSFZLoadResult loadSFZAndFixBackslash(VLSampler& sampler, const std::filesystem::path& url);
