/*
 * Converts an audio file to another format by one of three routes, chosen in `start` from the file
 * extensions. PCM output is copied through a buffer before the call returns; compressed output
 * from a PCM source goes through an asset reader and writer, and compressed to compressed through
 * an export session, both of which finish later on a callback. Each route checks the two locations
 * first, because the steps after it dereference them. Results and failures alike reach the caller
 * through a completion handler wrapped so that it runs at most once.
 */
#include "framework/Common/Internals/VLConverter.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiotoolbox/ExtAudioFile.hpp"
#include "platform/avfaudio/AVAssetExportSession.hpp"
#include "platform/avfaudio/AVAssetReader.hpp"
#include "platform/avfaudio/AVAssetWriter.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kCopyBufferBytes = 32768;

// Errors made here share one domain and code 1, so only the message tells them apart.
Error converterError(const std::string& message) {
    return Error::withDescription(VLConverter::kErrorDomain, 1, message);
}

// "Take.WAV" gives "wav", and a name without an extension gives an empty string. The cast to
// unsigned char is needed because `tolower` is undefined for negative values, which bytes of
// non-ASCII names can be.
std::string lowerExtension(const fs::path& url) {
    std::string e = url.extension().string();
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The handler of one conversion, called at most once whatever the path does.
using Finish = std::function<void(std::optional<Error>)>;
// Copies of the returned function share one flag and one handler, so a copy held by a callback and
// one held by the caller still count as one. The exchange lets a single thread win when two finish
// together. A handler wrapped twice, as happens when `start` passes its own wrapper on, still runs
// once. An empty handler is skipped.
Finish once(VLConverter::CompletionHandler handler) {
    auto called = std::make_shared<std::atomic<bool>>(false);
    auto shared = std::make_shared<VLConverter::CompletionHandler>(std::move(handler));
    return [called, shared](std::optional<Error> error) {
        if (called->exchange(true)) return;
        if (*shared) (*shared)(std::move(error));
    };
}

// The file sits in the output's own directory so that the final rename stays within one file
// system. The process ID keeps two processes apart: "out.wav" in process 42 becomes
// ".out.wav.converting-42".
fs::path temporaryBeside(const fs::path& url) {
    return url.parent_path() / ("." + url.filename().string() + ".converting-" + std::to_string(getpid()));
}

// `equivalent` sees through symbolic and hard links but needs existing files. An output that does
// not exist yet makes it report an error, and the comparison of normalized paths decides instead.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Extended audio files closed on every way out of the PCM path.
struct ExtAudioFiles {
    ExtAudioFileRef input = nullptr;
    ExtAudioFileRef output = nullptr;
    // The success path closes both files itself and nulls the pointers, so nothing is closed twice
    // here.
    ~ExtAudioFiles() {
        if (output) ExtAudioFileDispose(output);
        if (input) ExtAudioFileDispose(input);
    }
};

}  // namespace

std::shared_ptr<VLConverter> VLConverter::create(std::optional<fs::path> inputURL, std::optional<fs::path> outputURL,
                                                 std::optional<Options> options) {
    std::shared_ptr<VLConverter> converter(new VLConverter());
    converter->inputURL = std::move(inputURL);
    converter->outputURL = std::move(outputURL);
    converter->options = std::move(options);
    return converter;
}

const std::vector<std::string>& VLConverter::outputFormats() {
    static const std::vector<std::string> formats{"wav", "aif", "caf", "m4a"};
    return formats;
}

const std::vector<std::string>& VLConverter::inputFormats() {
    static const std::vector<std::string> formats = [] {
        std::vector<std::string> f = outputFormats();
        // The empty entry admits files without an extension; their content is judged only when
        // they are opened.
        for (const char* e : {"mp3", "snd", "au", "sd2", "aiff", "aifc", "aac", "mp4", "m4v", "mov", ""})
            f.emplace_back(e);
        return f;
    }();
    return formats;
}

// Goes by the extension alone, without opening the file.
bool VLConverter::isCompressed(const fs::path& url) {
    const std::string e = lowerExtension(url);
    return e == "m4a" || e == "mp3" || e == "mp4" || e == "m4v" || e == "mpg";
}

std::optional<Error> VLConverter::checkLocations() const {
    if (!inputURL) return converterError("Input file can't be nil.");
    if (!outputURL) return converterError("Output file can't be nil.");
    if (sameFile(*inputURL, *outputURL)) return converterError("The input and output files can't be the same file.");
    return std::nullopt;
}

// An explicit format wins over the extension of the output file. It is compared as written, so it
// has to be in lower case, while the extension is lowered here. The output location must be set,
// which callers make sure of with `checkLocations`.
std::string VLConverter::outputFormat() const {
    if (options && options->format) return *options->format;
    return lowerExtension(*outputURL);
}

// An .mp3 to .m4a takes the export session, a .wav to .m4a the reader and writer, and a .wav or
// .mp3 to .aif the PCM copy. The routing looks at the extension of the output file, not at the
// format option.
void VLConverter::start(CompletionHandler completionHandler) {
    Finish finish = once(std::move(completionHandler));
    if (auto error = checkLocations()) return finish(std::move(error));
    const auto& formats = inputFormats();
    if (std::find(formats.begin(), formats.end(), lowerExtension(*inputURL)) == formats.end())
        return finish(converterError("The input file format isn't able to be processed."));
    if (isCompressed(*inputURL) && isCompressed(*outputURL)) return convertCompressed(finish);
    if (isCompressed(*outputURL)) return convertAsset(finish);
    convertToPCM(finish);
}

// Writes into a temporary file and renames it onto the output only after both files have closed
// without error, so a failed conversion leaves an existing output untouched. The whole copy runs
// on the calling thread, and the handler is called before the method returns.
void VLConverter::convertToPCM(CompletionHandler completionHandler) {
    Finish finish = once(std::move(completionHandler));
    if (auto error = checkLocations()) return finish(std::move(error));
    if (isCompressed(*outputURL)) return finish(converterError("Output file must be PCM."));
    const std::string format = outputFormat();
    VLLog("convertToPCM() to", outputURL->string());
    AudioFileTypeID fileType;
    if (format == "aif")
        fileType = kAudioFileAIFFType;
    else if (format == "wav")
        fileType = kAudioFileWAVEType;
    else if (format == "caf")
        fileType = kAudioFileCAFType;
    else
        return finish(converterError("Output file must be caf, wav or aif."));

    ExtAudioFiles files;
    if (ExtAudioFileOpenURL(*inputURL, &files.input) != noErr || !files.input)
        return finish(converterError("Unable to open the input file."));
    AudioStreamBasicDescription source;
    std::uint32_t size = sizeof source;
    if (ExtAudioFileGetProperty(files.input, kExtAudioFileProperty_FileDataFormat, &size, &source) != noErr)
        return finish(converterError("Unable to get the input file data format."));

    // Each option that is not set takes the source's value, so converting with no options changes
    // only the container and sample encoding.
    AudioStreamBasicDescription d;
    d.mSampleRate = options && options->sampleRate ? *options->sampleRate : source.mSampleRate;
    d.mChannelsPerFrame = options && options->channels ? *options->channels : source.mChannelsPerFrame;
    d.mBitsPerChannel = options && options->bitDepth ? *options->bitDepth : source.mBitsPerChannel;
    // Compared before the bit depth gets its default, so the test sees the source's own numbers.
    // The container is compared by extension text: "aiff" to "aif" counts as different and is
    // converted.
    if (format == lowerExtension(*inputURL) && d.mSampleRate == source.mSampleRate &&
        d.mChannelsPerFrame == source.mChannelsPerFrame && d.mBitsPerChannel == source.mBitsPerChannel)
        return finish(converterError("No conversion is needed, formats are the same."));
    d.mBytesPerFrame = d.mBitsPerChannel * d.mChannelsPerFrame / 8;
    // Compressed sources report 0 bits per sample, which would make the frame size 0 and break the
    // division in the copy loop. They become 16-bit: a stereo .mp3 gets 2 * 2 = 4 bytes per frame.
    if (d.mBitsPerChannel == 0) {
        d.mBitsPerChannel = 16;
        d.mBytesPerFrame = 2 * d.mChannelsPerFrame;
    }
    d.mBytesPerPacket = d.mBytesPerFrame;
    d.mFramesPerPacket = 1;
    d.mFormatID = kAudioFormatLinearPCMID;
    // AIFF stores big-endian signed samples. WAVE keeps 8-bit samples unsigned, hence no signed
    // flag for that depth, and wider ones signed and little-endian.
    if (fileType == kAudioFileAIFFType)
        d.mFormatFlags = kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    else if (fileType == kAudioFileWAVEType && d.mBitsPerChannel == 8)
        d.mFormatFlags = kAudioFormatFlagIsPacked;
    else
        d.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;

    const fs::path temporary = temporaryBeside(*outputURL);
    // Deletes the temporary file on every early return below; `keep` is set only once the rename
    // has given the file its final name.
    struct RemoveUnlessKept {
        fs::path path;
        bool keep = false;
        ~RemoveUnlessKept() {
            std::error_code ec;
            if (!keep) fs::remove(path, ec);
        }
    } cleanup{temporary};
    // The erase flag overwrites a temporary file of the same name left from before.
    const OSStatus created =
        ExtAudioFileCreateWithURL(temporary, fileType, &d, nullptr, kAudioFileFlags_EraseFile, &files.output);
    if (created != noErr) return finish(converterError("Unable to create output file."));
    if (!files.output) return finish(converterError("Unable to create output file (2)."));
    // Both files get the same client format, so the buffer holds exactly what the writer expects,
    // and any change of rate, channels or depth takes place while reading.
    if (ExtAudioFileSetProperty(files.input, kExtAudioFileProperty_ClientDataFormat, sizeof d, &d) != noErr)
        return finish(converterError("Unable to set data format on output file."));
    if (ExtAudioFileSetProperty(files.output, kExtAudioFileProperty_ClientDataFormat, sizeof d, &d) != noErr)
        return finish(converterError("Unable to set the output file data format."));

    std::vector<std::uint8_t> buffer(kCopyBufferBytes);
    for (;;) {
        // Rebuilt on each pass because the read overwrites the byte size with the amount it
        // delivered; the next read needs the full capacity again.
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0].mNumberChannels = d.mChannelsPerFrame;
        list.mBuffers[0].mDataByteSize = kCopyBufferBytes;
        list.mBuffers[0].mData = buffer.data();
        // Rounds down to whole frames: 24-bit stereo has 6 bytes per frame, so 32768 bytes hold
        // 5461 frames and 2 bytes stay unused.
        std::uint32_t frames = kCopyBufferBytes / d.mBytesPerFrame;
        if (ExtAudioFileRead(files.input, &frames, &list) != noErr)
            return finish(converterError("Unable to read input file."));
        // A successful read of no frames marks the end of the input.
        if (frames == 0) break;
        if (ExtAudioFileWrite(files.output, frames, &list) != noErr)
            return finish(converterError("Unable to write output file."));
    }

    // Closed by hand rather than by the destructor, because closing can still write to the file
    // and its status has to be known before the rename.
    const OSStatus outputClosed = ExtAudioFileDispose(files.output);
    files.output = nullptr;
    if (outputClosed != noErr) return finish(converterError("Unable to dispose the output file object."));
    const OSStatus inputClosed = ExtAudioFileDispose(files.input);
    files.input = nullptr;
    if (inputClosed != noErr) return finish(converterError("Unable to dispose the input file object."));
    std::error_code ec;
    fs::rename(temporary, *outputURL, ec);
    if (ec) return finish(converterError("Unable to write output file."));
    cleanup.keep = true;
    finish(std::nullopt);
}

// Sets up the reader and writer, then returns while the writer's callback moves the audio across.
// Failures during set-up reach the handler before the return, later results arrive from a
// callback. The order matters: inputs and outputs are added before either side starts, and the
// writer is running before the reader delivers anything.
void VLConverter::convertAsset(CompletionHandler completionHandler) {
    Finish finish = once(std::move(completionHandler));
    if (auto error = checkLocations()) return finish(std::move(error));
    const std::string format = outputFormat();
    VLLog("Converting Asset to", format);
    const auto& formats = outputFormats();
    if (std::find(formats.begin(), formats.end(), format) == formats.end())
        return finish(converterError("The output file format isn't able to be produced by this class."));

    auto asset = std::make_shared<AVURLAsset>(*inputURL);
    auto created = AVAssetReader::create(asset);
    if (!created) return finish(created.error());
    reader = *created;
    // Opened only for its format and settings, which fill in options the caller left out; the
    // samples come from the asset reader.
    auto sourceFile = AVAudioFile::forReading(*inputURL);
    if (!sourceFile) return finish(sourceFile.error());
    if (!options) options = Options();

    std::error_code ec;
    if (fs::exists(*outputURL, ec)) {
        if (!options->eraseFile)
            return finish(converterError(
                "The output file exists already. You need to choose a unique URL or delete the file."));
        // The writer renames its finished file onto the old one, which stays until then.
        VLLog("Warning: removing existing file at", outputURL->string());
    }

    // The m4a case changes the codec and keeps this file type, while the others keep linear PCM
    // and change the container.
    const char* fileType = AVFileTypeAppleM4A;
    std::int64_t formatID = kAudioFormatLinearPCM;
    if (format == "m4a")
        formatID = kAudioFormatMPEG4AAC;
    else if (format == "aif")
        fileType = AVFileTypeAIFF;
    else if (format == "caf")
        fileType = AVFileTypeCoreAudioFormat;
    else
        fileType = AVFileTypeWAVE;
    auto writerMade = AVAssetWriter::create(*outputURL, fileType);
    if (!writerMade) return finish(writerMade.error());
    auto writer = *writerMade;

    const AVAudioFormat& sourceFormat = (*sourceFile)->fileFormat();
    const double rate = options->sampleRate.value_or(sourceFormat.sampleRate());
    const auto channels = static_cast<std::int64_t>(options->channels.value_or(sourceFormat.channelCount()));
    AVAudioSettings settings;
    settings[AVFormatIDKey] = formatID;
    settings[AVNumberOfChannelsKey] = channels;
    if (formatID == kAudioFormatLinearPCM) {
        const auto& fileSettings = (*sourceFile)->fileSettings();
        // The depth comes from the option, then from the source file, and is 16 when the source
        // states none. A depth of 32 is written as floating point.
        const auto bits = static_cast<std::int64_t>(options->bitDepth ? *options->bitDepth
                          : audioSettingNumber(fileSettings, AVLinearPCMBitDepthKey).value_or(16));
        settings[AVSampleRateKey] = rate;
        settings[AVLinearPCMBitDepthKey] = bits;
        settings[AVLinearPCMIsFloatKey] = bits == 32;
        // Wrapped in a string so that the text is compared and not the pointers. WAVE data is
        // little-endian.
        settings[AVLinearPCMIsBigEndianKey] = std::string(fileType) != AVFileTypeWAVE;
        settings[AVLinearPCMIsNonInterleaved] = !options->isInterleaved.value_or(sourceFormat.isInterleaved());
    } else {
        // AAC output is capped at 48 kHz: a 96000 Hz source is written at 48000, one at 44100
        // keeps its rate.
        settings[AVSampleRateKey] = std::min(rate, 48000.0);
        settings[AVEncoderBitRateKey] = static_cast<std::int64_t>(options->bitRate());
        settings[AVEncoderBitRateStrategyKey] = std::string(AVAudioBitRateStrategy_Constant);
    }
    auto input = AVAssetWriterInput::create(AVMediaTypeAudio, std::move(settings));
    writer->addInput(input);

    const auto tracks = audioTracks(asset);
    if (tracks.empty()) return finish(converterError("No audio was found in the input file."));
    // Only the first audio track is converted.
    auto output = std::make_shared<AVAssetReaderTrackOutput>(tracks.front());
    if (!reader->canAddOutput(output)) return finish(converterError("Unable to add reader output."));
    reader->addOutput(output);

    if (!writer->startWriting()) {
        const auto error = writer->error();
        VLLog("Failed to start writing. " + (error ? error->localizedDescription() : std::string()));
        return finish(error ? *error : converterError("Failed to start writing."));
    }
    writer->startSession(CMTimeMake(0, 1));
    if (!reader->startReading()) {
        const auto error = reader->error();
        VLLog("Failed to start reading. " + (error ? error->localizedDescription() : std::string()));
        // The writer has already started, so it is cancelled here instead of being left with an
        // unfinished file.
        writer->cancelWriting();
        return finish(error ? *error : converterError("Failed to start reading."));
    }

    auto queue = std::make_shared<DispatchQueue>(VELORA_REVERSE_DOMAIN ".VLConverter.convertAsset");
    // The callback takes this copy instead of the member, so it does not depend on the converter
    // itself and a later conversion that replaces `reader` cannot disturb it.
    auto assetReader = reader;
    // The captured shared pointers keep the writer, reader and output alive after the method has
    // returned. The block leaves its loop when the input is full and is called again once there is
    // room, so it must carry on from wherever the reader stands.
    input->requestMediaDataWhenReady(queue, [writer, input, assetReader, output, finish] {
        while (input->isReadyForMoreMediaData()) {
            if (assetReader->status() == AVAssetReaderStatus::reading) {
                // No buffer means the reader has stopped, and its status below tells why.
                if (auto buffer = output->copyNextSampleBuffer()) {
                    if (input->append(buffer)) continue;
                    input->markAsFinished();
                    assetReader->cancelReading();
                    // Read before the cancellation, so the handler gets the error of the failed
                    // append.
                    const auto error = writer->error();
                    writer->cancelWriting();
                    return finish(error ? *error : converterError("Unable to append audio to the output file."));
                }
            }
            // Ends the requests for more data; without it the block would be called again after
            // the conversion is over.
            input->markAsFinished();
            switch (assetReader->status()) {
                case AVAssetReaderStatus::completed:
                    // Finishing is asynchronous too, so success is reported from its callback,
                    // when the output file is complete.
                    return writer->finishWriting([writer, finish] {
                        finish(writer->status() == AVAssetWriterStatus::failed ? writer->error() : std::nullopt);
                    });
                case AVAssetReaderStatus::cancelled:
                    VLLog("Conversion cancelled");
                    writer->cancelWriting();
                    return finish(converterError("Conversion cancelled"));
                case AVAssetReaderStatus::failed: {
                    const auto error = assetReader->error();
                    VLLog("Conversion failed with error" + (error ? error->localizedDescription() : "Unknown"));
                    writer->cancelWriting();
                    return finish(error ? *error : converterError("Conversion failed."));
                }
                default:
                    writer->cancelWriting();
                    return finish(converterError("Conversion ended before the input was read."));
            }
        }
    });
}

// The export preset settles rate, channels and bit rate; the options are not consulted. Both
// accepted extensions are written as the M4A file type.
void VLConverter::convertCompressed(CompletionHandler completionHandler) {
    Finish finish = once(std::move(completionHandler));
    if (auto error = checkLocations()) return finish(std::move(error));
    const std::string extension = lowerExtension(*outputURL);
    if (extension != "m4a" && extension != "mp4")
        return finish(converterError("The output file format isn't able to be produced by this class."));
    auto asset = std::make_shared<AVURLAsset>(*inputURL);
    auto session = AVAssetExportSession::create(asset, AVAssetExportPresetAppleM4A);
    if (!session) return finish(converterError("Unable to export the input file."));
    VLLog("Converting to AVAssetExportPresetAppleM4A with default settings.");
    session->setOutputURL(*outputURL);
    session->setOutputFileType(AVFileTypeAppleM4A);
    // A strong pointer inside the session's own callback would make the session keep itself alive.
    std::weak_ptr<AVAssetExportSession> weakSession = session;
    session->exportAsynchronously([weakSession, finish] {
        auto s = weakSession.lock();
        if (!s) return finish(converterError("Unable to export the input file."));
        switch (s->status()) {
            case AVAssetExportSessionStatus::completed: return finish(std::nullopt);
            case AVAssetExportSessionStatus::cancelled: return finish(converterError("Conversion cancelled"));
            default: {
                auto error = s->error();
                return finish(error ? *error : converterError("Unable to export the input file."));
            }
        }
    });
}
