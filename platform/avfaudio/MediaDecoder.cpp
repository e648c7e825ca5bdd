/*
 * Runs a file through FFmpeg's demux and decode loop and gathers the audio in memory, one growing
 * array per channel. Packets of the chosen stream go to the decoder, and after each one the drain
 * step pulls out the finished frames and appends them as float. At the end of the file the decoder
 * is flushed, drained once more, and the arrays are cut to the stream's stated duration, if it has
 * one. A reported failure drops what was decoded so far and returns only an error text.
 */
#include "platform/avfaudio/MediaDecoder.hpp"

#include "platform/avfaudio/FFmpegSupport.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace platform {

std::expected<MediaDecoder::Result, std::string> MediaDecoder::decode(
    const std::filesystem::path& path) {
    using namespace ffmpeg;
    quietLibraryLog();
    InputContext input;
    if (auto opened = openInput(input, path); !opened) return std::unexpected(opened.error());
    const AVCodec* codec = nullptr;
    // FFmpeg chooses the stream and fills in `codec`; a stream without an available decoder is
    // refused like a missing one.
    const int streamIndex = av_find_best_stream(input.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec) return std::unexpected(std::string("no audio stream"));
    AVStream* stream = input.ctx->streams[streamIndex];

    CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder.ctx) return std::unexpected(std::string("cannot allocate a decoder"));
    if (int rc = avcodec_parameters_to_context(decoder.ctx, stream->codecpar); rc < 0)
        return std::unexpected("bad codec parameters: " + errorText(rc));
    if (int rc = avcodec_open2(decoder.ctx, codec, nullptr); rc < 0)
        return std::unexpected("cannot open the decoder: " + errorText(rc));

    Result result;
    result.sampleRate = decoder.ctx->sample_rate;
    result.codecName = codec->name;
    result.containerName = input.ctx->iformat->name;
    result.bitRate = stream->codecpar->bit_rate;
    const int channels = decoder.ctx->ch_layout.nb_channels;
    if (channels <= 0 || result.sampleRate <= 0)
        return std::unexpected(std::string("the audio stream has no channels or rate"));
    // appendPlanarFloat takes the expected channel count from this size, so it must be set before
    // the first frame arrives.
    result.channels.resize(static_cast<std::size_t>(channels));

    Packet packet;
    Frame frame;
    SampleFormatConverter toFloat;
    auto drain = [&]() -> std::expected<void, std::string> {
        while (true) {
            const int rc = avcodec_receive_frame(decoder.ctx, frame.frame);
            // EAGAIN means the decoder wants another packet, EOF that the flush is complete; both
            // end this drain normally.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
            if (rc < 0) return std::unexpected("decoding failed: " + errorText(rc));
            if (auto ok = appendPlanarFloat(*frame.frame, toFloat, result.channels); !ok)
                return ok;
            av_frame_unref(frame.frame);
        }
    };
    while (true) {
        const int rc = av_read_frame(input.ctx, packet.packet);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) return std::unexpected("reading the file failed: " + errorText(rc));
        if (packet.packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder.ctx, packet.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                av_packet_unref(packet.packet);
                return std::unexpected("decoding failed: " + errorText(sent));
            }
            if (auto ok = drain(); !ok) return std::unexpected(ok.error());
        }
        av_packet_unref(packet.packet);
    }
    // A null packet starts the flush, releasing frames the decoder still holds back.
    avcodec_send_packet(decoder.ctx, nullptr);
    if (auto ok = drain(); !ok) return std::unexpected(ok.error());

    // The decoder drops the encoder's priming but not its end padding: the container's
    // duration tells how many frames are real.
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        // A duration of 1500 in a 1/1000 time base at 48000 Hz becomes 72000 frames.
        const auto real = static_cast<std::size_t>(av_rescale_q(
            stream->duration, stream->time_base, AVRational{1, decoder.ctx->sample_rate}));
        // Longer channels are cut to that count; shorter ones stay as decoded, without padding.
        for (auto& c : result.channels)
            if (c.size() > real) c.resize(real);
    }
    return result;
}

}  // namespace platform
