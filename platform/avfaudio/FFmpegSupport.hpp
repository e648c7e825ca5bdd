#pragma once

// Owning wrappers of FFmpeg's contexts and two conversions shared by the decoder,
// the AAC writer and the remuxer. Internal to the platform layer.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace platform::ffmpeg {

// Limits FFmpeg's own console output to errors (encoder statistics stay quiet). Any thread.
void quietLibraryLog();

// FFmpeg's text for an error code.
std::string errorText(int code);

struct InputContext {
    AVFormatContext* ctx = nullptr;
    InputContext() = default;
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;
    ~InputContext();
};

// Opens the media file at `path` into `input` and reads its stream information;
// the error names the step that failed. Any thread.
std::expected<void, std::string> openInput(InputContext& input, const std::filesystem::path& path);

// An output context; closes its I/O when it opened one.
struct OutputContext {
    AVFormatContext* ctx = nullptr;
    bool ioOpen = false;
    OutputContext() = default;
    OutputContext(const OutputContext&) = delete;
    OutputContext& operator=(const OutputContext&) = delete;
    ~OutputContext();
};

struct CodecContext {
    AVCodecContext* ctx = nullptr;
    explicit CodecContext(AVCodecContext* c = nullptr) : ctx(c) {}
    CodecContext(const CodecContext&) = delete;
    CodecContext& operator=(const CodecContext&) = delete;
    ~CodecContext();
};

struct Packet {
    AVPacket* packet;
    Packet();
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;
    ~Packet();
};

struct Frame {
    AVFrame* frame;
    Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame();
};

// Converts decoded frames to planar float at their own rate (libswresample; no rate change).
struct SampleFormatConverter {
    SwrContext* swr = nullptr;
    SampleFormatConverter() = default;
    SampleFormatConverter(const SampleFormatConverter&) = delete;
    SampleFormatConverter& operator=(const SampleFormatConverter&) = delete;
    ~SampleFormatConverter();
};

// Appends a decoded frame to per-channel float arrays, converting its sample format
// (the rate stays) through `converter`, which is set up on first use.
std::expected<void, std::string> appendPlanarFloat(const AVFrame& frame, SampleFormatConverter& converter,
                                                   std::vector<std::vector<float>>& channels);

// Resamples per-channel float arrays from one rate to another through platform::Resampler.
std::expected<std::vector<std::vector<float>>, std::string> resample(
    const std::vector<std::vector<float>>& channels, int fromRate, int toRate);

}  // namespace platform::ffmpeg
