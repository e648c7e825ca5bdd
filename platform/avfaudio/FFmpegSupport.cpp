/*
 * Ties FFmpeg objects to C++ lifetimes and turns its error codes into text, so callers can return
 * early from a failed step without releasing by hand. Decoded frames pass through
 * appendPlanarFloat, which copies planar float straight to the caller's arrays and sends other
 * sample formats through a converter that lives across frames. The caller sizes the outer channel
 * array before the first frame, because its size is the channel count each frame must match.
 */
#include "platform/avfaudio/FFmpegSupport.hpp"

#include "platform/foundation/Resampler.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}


namespace platform::ffmpeg {

void quietLibraryLog() {
    // The static's initialiser runs once per process even when threads race here, so later calls
    // do not set the log level again.
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

std::string errorText(int code) {
    // av_strerror writes a generic message for a code it does not know, so its result needs no
    // check.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

InputContext::~InputContext() {
    if (ctx) avformat_close_input(&ctx);
}

std::expected<void, std::string> openInput(InputContext& input, const std::filesystem::path& path) {
    if (int rc = avformat_open_input(&input.ctx, path.c_str(), nullptr, nullptr); rc < 0)
        return std::unexpected("cannot open media file: " + errorText(rc));
    // A failure here leaves the context open; it stays in `input`, whose destructor closes it.
    if (int rc = avformat_find_stream_info(input.ctx, nullptr); rc < 0)
        return std::unexpected("cannot read stream information: " + errorText(rc));
    return {};
}

OutputContext::~OutputContext() {
    if (!ctx) return;
    // The I/O handle is reached through the context, and avformat_free_context does not close it,
    // so it must go first.
    if (ioOpen) avio_closep(&ctx->pb);
    avformat_free_context(ctx);
}

CodecContext::~CodecContext() {
    if (ctx) avcodec_free_context(&ctx);
}

Packet::Packet() : packet(av_packet_alloc()) {}
Packet::~Packet() { av_packet_free(&packet); }

Frame::Frame() : frame(av_frame_alloc()) {}
Frame::~Frame() { av_frame_free(&frame); }

SampleFormatConverter::~SampleFormatConverter() {
    if (swr) swr_free(&swr);
}

std::expected<void, std::string> appendPlanarFloat(const AVFrame& frame, SampleFormatConverter& converter,
                                                   std::vector<std::vector<float>>& channels) {
    const int count = frame.nb_samples;
    if (count <= 0) return {};
    const auto channelCount = static_cast<int>(channels.size());
    if (frame.ch_layout.nb_channels != channelCount)
        return std::unexpected(std::string("the channel count changed inside the stream"));
    if (frame.format == AV_SAMPLE_FMT_FLTP) {
        for (int c = 0; c < channelCount; ++c) {
            const auto* plane = reinterpret_cast<const float*>(frame.extended_data[c]);
            channels[static_cast<std::size_t>(c)].insert(channels[static_cast<std::size_t>(c)].end(),
                                                         plane, plane + count);
        }
        return {};
    }
    // Input and output share the frame's rate and layout, so only the sample format changes and no
    // resampling delay holds samples back.
    if (!converter.swr) {
        AVChannelLayout layout = frame.ch_layout;  // the call takes non-const pointers
        if (swr_alloc_set_opts2(&converter.swr, &layout, AV_SAMPLE_FMT_FLTP,
                                frame.sample_rate, &layout,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(converter.swr) < 0)
            return std::unexpected(std::string("cannot set up the sample format conversion"));
    }
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channelCount),
                                           std::vector<float>(static_cast<std::size_t>(count)));
    std::vector<std::uint8_t*> outs;
    for (auto& p : planes) outs.push_back(reinterpret_cast<std::uint8_t*>(p.data()));
    const int done = swr_convert(converter.swr, outs.data(), count,
                                 const_cast<const std::uint8_t**>(frame.extended_data), count);
    if (done < 0) return std::unexpected("sample format conversion failed: " + errorText(done));
    for (int c = 0; c < channelCount; ++c) {
        auto& dst = channels[static_cast<std::size_t>(c)];
        const auto& src = planes[static_cast<std::size_t>(c)];
        // Only the `done` samples per channel that swr_convert reported are appended, not the
        // whole zero-filled plane.
        dst.insert(dst.end(), src.begin(), src.begin() + done);
    }
    return {};
}

std::expected<std::vector<std::vector<float>>, std::string> resample(
    const std::vector<std::vector<float>>& channels, int fromRate, int toRate) {
    return platform::Resampler::convert(channels, fromRate, toRate);
}

}  // namespace platform::ffmpeg
