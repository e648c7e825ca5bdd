#pragma once

#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/foundation/OSStatus.hpp"

#include <cstdint>
#include <filesystem>

// Extended audio files: a file opened or created with its own data format, read and
// written in a client format of the caller's choice.
//
// Reading: PCM files (WAV, AIFF, AIFC, CAF, FLAC) go through libsndfile; every other
// file FFmpeg can decode (M4A, MP4, MP3, AU, ...) is decoded once at open. The client
// format is linear PCM (32-bit float, or 8, 16, 24, 32-bit integer; interleaved or
// one buffer per channel); the file's samples are converted to it: sample format,
// channel count (many channels to one as their mean, so stereo gives (L + R) / 2; one
// channel to many by copying; otherwise the first channels, the rest silent) and
// sample rate (libswresample). Writing goes the other way, into a PCM file of the type
// and data format given at creation.
//
// The length property counts frames of the file's own data format. A reference is used
// by one thread at a time; none of the calls belongs on the render thread.

struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    std::uint32_t mFormatID = 0;
    std::uint32_t mFormatFlags = 0;
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
    std::uint32_t mReserved = 0;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

class ExtAudioFile;
using ExtAudioFileRef = ExtAudioFile*;
using AudioFileTypeID = std::uint32_t;
using ExtAudioFilePropertyID = std::uint32_t;

// Format identifiers of a stream description.
inline constexpr std::uint32_t kAudioFormatLinearPCMID = 0x6C70636D;  // 'lpcm'
inline constexpr std::uint32_t kAudioFormatMPEG4AACID = 0x61616320;   // 'aac '
inline constexpr std::uint32_t kAudioFormatMPEGLayer3 = 0x2E6D7033;   // '.mp3'
inline constexpr std::uint32_t kAudioFormatOther = 0x3F3F3F3F;        // '????', another codec

// Format flags of linear PCM.
inline constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr std::uint32_t kAudioFormatFlagIsBigEndian = 1u << 1;
inline constexpr std::uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
inline constexpr std::uint32_t kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr std::uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;

// File types for creation.
inline constexpr AudioFileTypeID kAudioFileAIFFType = 0x41494646;  // 'AIFF'
inline constexpr AudioFileTypeID kAudioFileWAVEType = 0x57415645;  // 'WAVE'
inline constexpr AudioFileTypeID kAudioFileCAFType = 0x63616666;   // 'caff'

// Creation flags.
inline constexpr std::uint32_t kAudioFileFlags_EraseFile = 1;

// Properties.
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileDataFormat = 0x66666D74;    // 'ffmt'
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_ClientDataFormat = 0x63666D74;  // 'cfmt'
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileLengthFrames = 0x2366726D;  // '#frm'

// Statuses, stable and documented.
inline constexpr OSStatus kAudio_ParamError = -50;                                    // a null or bad argument
inline constexpr OSStatus kAudio_FileNotFoundError = -43;                             // no file at the location
inline constexpr OSStatus kAudioFileUnspecifiedError = 0x7768743F;                    // 'wht?', the library failed
inline constexpr OSStatus kAudioFileUnsupportedFileTypeError = 0x7479703F;            // 'typ?'
inline constexpr OSStatus kAudioFileUnsupportedDataFormatError = 0x666D743F;          // 'fmt?'
inline constexpr OSStatus kAudioFileInvalidFileError = 0x6474613F;                    // 'dta?', unreadable content
inline constexpr OSStatus kAudioFilePermissionsError = 0x70726D3F;                    // 'prm?', exists without erase flag
inline constexpr OSStatus kExtAudioFileError_InvalidProperty = -66561;
inline constexpr OSStatus kExtAudioFileError_InvalidPropertySize = -66562;
inline constexpr OSStatus kExtAudioFileError_NonPCMClientFormat = -66563;
inline constexpr OSStatus kExtAudioFileError_InvalidOperationOrder = -66565;
inline constexpr OSStatus kExtAudioFileError_InvalidDataFormat = -66566;

// Opens the file at `url` for reading. SD2 files are refused ('typ?'). Control thread.
OSStatus ExtAudioFileOpenURL(const std::filesystem::path& url, ExtAudioFileRef* outExtAudioFile);

// Creates a PCM file of `fileType` with `streamDescription` as its data format; an
// existing file is replaced only with kAudioFileFlags_EraseFile ('prm?' otherwise).
// `channelLayout` must be null. Control thread.
OSStatus ExtAudioFileCreateWithURL(const std::filesystem::path& url, AudioFileTypeID fileType,
                                   const AudioStreamBasicDescription* streamDescription,
                                   const void* channelLayout, std::uint32_t flags,
                                   ExtAudioFileRef* outExtAudioFile);

// Reads a property into `outPropertyData`; `ioPropertyDataSize` holds its size in
// bytes (40 for the formats, 8 for the length) and receives the size written.
OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID propertyID,
                                 std::uint32_t* ioPropertyDataSize, void* outPropertyData);

// Sets a property; only the client data format is writable.
OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID propertyID,
                                 std::uint32_t propertyDataSize, const void* propertyData);

// Reads up to `*ioNumberFrames` frames in the client format into `ioData` (whose buffer
// sizes limit the count too); `*ioNumberFrames` receives the frames read, 0 at the end,
// and each buffer's byte size is set to match.
OSStatus ExtAudioFileRead(ExtAudioFileRef file, std::uint32_t* ioNumberFrames, AudioBufferList* ioData);

// Writes `numberFrames` frames in the client format from `ioData`.
OSStatus ExtAudioFileWrite(ExtAudioFileRef file, std::uint32_t numberFrames, const AudioBufferList* ioData);

// Finishes a written file and releases the reference; the reference is gone even when
// finishing fails.
OSStatus ExtAudioFileDispose(ExtAudioFileRef file);
