/*
 * Writes M4A files through FFmpeg in two ways: AacFileWriter::write resamples float channels to a
 * rate from its table and encodes them, while MediaRemuxer::copy moves already encoded packets
 * from a time range. Both set up an output context with one stream, open the file, write the
 * header, feed packets and end with the trailer. That order has to hold, because the muxer needs
 * the stream description before the header and may change the stream's time base while writing it.
 * The two share no state, and a failing FFmpeg call ends either with an error text.
 */
#include "platform/avfaudio/AacFileWriter.hpp"

#include "platform/avfaudio/FFmpegSupport.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr std::array<int, 9> kAacRates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

}  // namespace

// Takes the first entry that is high enough, so the table has to stay in ascending order. Half a
// hertz of tolerance keeps a rate just above an entry on it: 44100.4 gives 44100, 22051 gives
// 24000, and 96000 passes every entry and gives 48000.
int AacFileWriter::encodedSampleRate(double sourceRate) {
    for (int rate : kAacRates)
        if (rate >= sourceRate - 0.5) return rate;
    return kMaxSampleRate;
}

std::expected<void, std::string> AacFileWriter::write(
    const std::filesystem::path& path, const std::vector<std::vector<float>>& source,
    double sampleRate, int bitRate) {
    using namespace ffmpeg;
    quietLibraryLog();
    if (source.empty() || source.size() > 8)
        return std::unexpected(std::string("AAC export needs 1 to 8 channels"));
    if (!(sampleRate > 0)) return std::unexpected(std::string("invalid sample rate"));
    const int rate = encodedSampleRate(sampleRate);
    auto converted = resample(source, static_cast<int>(std::lround(sampleRate)), rate);
    if (!converted) return std::unexpected(converted.error());
    const auto& channels = *converted;
    const int channelCount = static_cast<int>(channels.size());
    const auto frames = static_cast<std::int64_t>(channels[0].size());

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return std::unexpected(std::string("no AAC encoder"));
    OutputContext output;
    if (int rc = avformat_alloc_output_context2(&output.ctx, nullptr, "ipod", path.c_str()); rc < 0)
        return std::unexpected("cannot make the M4A container: " + errorText(rc));
    AVStream* stream = avformat_new_stream(output.ctx, nullptr);
    if (!stream) return std::unexpected(std::string("cannot add the audio stream"));

    CodecContext encoder(avcodec_alloc_context3(codec));
    if (!encoder.ctx) return std::unexpected(std::string("cannot allocate the encoder"));
    encoder.ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder.ctx->sample_rate = rate;
    encoder.ctx->bit_rate = bitRate > 0 ? bitRate : kBitRate;
    encoder.ctx->profile = FF_PROFILE_AAC_LOW;
    av_channel_layout_default(&encoder.ctx->ch_layout, channelCount);
    encoder.ctx->time_base = AVRational{1, rate};
    // Has to be set before avcodec_open2: the encoder then puts its configuration into extradata,
    // which avcodec_parameters_from_context hands to the stream for the container header.
    if (output.ctx->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The encoder's default two-loop search leaves steady tones some 15 dB noisier than
    // its fast search at the same bit rate.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "aac_coder", "fast", 0);
    const int opened = avcodec_open2(encoder.ctx, codec, &options);
    // avcodec_open2 leaves options it did not use in the dictionary, so it is freed before the
    // result is checked and neither outcome leaks it.
    av_dict_free(&options);
    if (opened < 0) return std::unexpected("cannot open the AAC encoder: " + errorText(opened));
    if (int rc = avcodec_parameters_from_context(stream->codecpar, encoder.ctx); rc < 0)
        return std::unexpected("cannot describe the audio stream: " + errorText(rc));
    stream->time_base = encoder.ctx->time_base;

    if (int rc = avio_open(&output.ctx->pb, path.c_str(), AVIO_FLAG_WRITE); rc < 0)
        return std::unexpected("cannot open the output file: " + errorText(rc));
    output.ioOpen = true;
    if (int rc = avformat_write_header(output.ctx, nullptr); rc < 0)
        return std::unexpected("cannot write the container header: " + errorText(rc));

    Packet packet;
    // Drains the encoder into the container until it wants more input (EAGAIN) or, after the
    // flush, has nothing left (EOF); both count as success. The write takes over the packet's data
    // and leaves the packet blank, so the loop needs no unref.
    auto pump = [&]() -> std::expected<void, std::string> {
        while (true) {
            const int rc = avcodec_receive_packet(encoder.ctx, packet.packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
            if (rc < 0) return std::unexpected("encoding failed: " + errorText(rc));
            // Encoder time stamps count in 1/rate, but the muxer may have chosen another time base
            // when the header was written.
            av_packet_rescale_ts(packet.packet, encoder.ctx->time_base, stream->time_base);
            packet.packet->stream_index = stream->index;
            if (int w = av_interleaved_write_frame(output.ctx, packet.packet); w < 0)
                return std::unexpected("writing the container failed: " + errorText(w));
        }
    };

    const int frameSize = encoder.ctx->frame_size > 0 ? encoder.ctx->frame_size : 1024;
    Frame frame;
    // Feeds the encoder one frame size at a time, the last frame possibly short: 2500 frames at a
    // size of 1024 go in as 1024, 1024 and 452.
    for (std::int64_t start = 0; start < frames; start += frameSize) {
        const int n = static_cast<int>(std::min<std::int64_t>(frameSize, frames - start));
        // The encoder may still hold the previous buffer, so each pass drops its own reference and
        // takes a new buffer. The unref also clears the fields, which is why format, rate and
        // layout are set every time.
        av_frame_unref(frame.frame);
        frame.frame->nb_samples = n;
        frame.frame->format = AV_SAMPLE_FMT_FLTP;
        frame.frame->sample_rate = rate;
        av_channel_layout_copy(&frame.frame->ch_layout, &encoder.ctx->ch_layout);
        if (int rc = av_frame_get_buffer(frame.frame, 0); rc < 0)
            return std::unexpected("cannot allocate an audio frame: " + errorText(rc));
        for (int c = 0; c < channelCount; ++c)
            std::memcpy(frame.frame->extended_data[c],
                        channels[static_cast<std::size_t>(c)].data() + start,
                        static_cast<std::size_t>(n) * sizeof(float));
        frame.frame->pts = start;
        if (int rc = avcodec_send_frame(encoder.ctx, frame.frame); rc < 0)
            return std::unexpected("encoding failed: " + errorText(rc));
        if (auto ok = pump(); !ok) return ok;
    }
    // A null frame starts the flush: the encoder gives out the packets it held back, and the pump
    // after it runs to EOF.
    if (int rc = avcodec_send_frame(encoder.ctx, nullptr); rc < 0)
        return std::unexpected("flushing the encoder failed: " + errorText(rc));
    if (auto ok = pump(); !ok) return ok;
    if (int rc = av_write_trailer(output.ctx); rc < 0)
        return std::unexpected("cannot finish the container: " + errorText(rc));
    return {};
}

std::expected<void, std::string> MediaRemuxer::copy(const std::filesystem::path& source,
                                                    const std::filesystem::path& destination,
                                                    double startSeconds, double endSeconds) {
    using namespace ffmpeg;
    quietLibraryLog();
    InputContext input;
    if (auto opened = openInput(input, source); !opened) return std::unexpected(opened.error());
    const int index = av_find_best_stream(input.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return std::unexpected(std::string("no audio stream"));
    AVStream* in = input.ctx->streams[index];

    OutputContext output;
    if (int rc = avformat_alloc_output_context2(&output.ctx, nullptr, "ipod", destination.c_str());
        rc < 0)
        return std::unexpected("cannot make the M4A container: " + errorText(rc));
    AVStream* out = avformat_new_stream(output.ctx, nullptr);
    if (!out) return std::unexpected(std::string("cannot add the audio stream"));
    if (int rc = avcodec_parameters_copy(out->codecpar, in->codecpar); rc < 0)
        return std::unexpected("cannot copy the stream description: " + errorText(rc));
    // The tag belongs to the source's container; 0 lets the M4A muxer choose the one it uses for
    // this codec.
    out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    if (int rc = avio_open(&output.ctx->pb, destination.c_str(), AVIO_FLAG_WRITE); rc < 0)
        return std::unexpected("cannot open the output file: " + errorText(rc));
    output.ioOpen = true;
    if (int rc = avformat_write_header(output.ctx, nullptr); rc < 0)
        return std::unexpected("cannot write the container header: " + errorText(rc));

    const double tb = av_q2d(in->time_base);
    std::int64_t offset = AV_NOPTS_VALUE;
    Packet packet;
    while (true) {
        const int rc = av_read_frame(input.ctx, packet.packet);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) return std::unexpected("reading the file failed: " + errorText(rc));
        AVPacket* p = packet.packet;
        if (p->stream_index == index && p->pts != AV_NOPTS_VALUE) {
            const double begin = static_cast<double>(p->pts) * tb;
            const double end = begin + static_cast<double>(p->duration) * tb;
            // Keeps whole packets that overlap the range, so the copy can begin a little early.
            // With 1024-sample packets at 44100 Hz and a start of 1 s, the packet at 43008 ends at
            // 0.998 s and is dropped; the one at 44032 is kept, becomes the offset and is written
            // at time 0.
            if (end > startSeconds && begin < endSeconds) {
                if (offset == AV_NOPTS_VALUE) offset = p->pts;
                p->pts -= offset;
                // A packet without a decoding time takes its presentation time, which has already
                // been shifted.
                p->dts = p->dts == AV_NOPTS_VALUE ? p->pts : p->dts - offset;
                p->stream_index = out->index;
                av_packet_rescale_ts(p, in->time_base, out->time_base);
                // The byte position refers to the source file and means nothing in the new one.
                p->pos = -1;
                if (int w = av_interleaved_write_frame(output.ctx, p); w < 0)
                    return std::unexpected("writing the container failed: " + errorText(w));
            }
        }
        // Releases the packets that were passed over; a written one is already blank, so this does
        // nothing to it.
        av_packet_unref(packet.packet);
    }
    if (int rc = av_write_trailer(output.ctx); rc < 0)
        return std::unexpected("cannot finish the container: " + errorText(rc));
    return {};
}

}  // namespace platform
