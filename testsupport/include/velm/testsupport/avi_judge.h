// Judges AVI files with the FFmpeg tools and a RIFF walk: what ffprobe reports, the frames
// ffmpeg decodes (framemd5) next to the same images fed through its rawvideo input, the audio it
// decodes, and the chunk layout.
#pragma once

#include "velm/testsupport/testsupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velm::testsupport {

struct ProbedStream {
    std::string codec_type, codec_name, codec_tag, pix_fmt, r_frame_rate, sample_fmt;
    int width = 0, height = 0, sample_rate = 0, channels = 0, bits_per_sample = 0;
    long nb_frames = -1;
    double duration = 0;
};
struct Probe {
    bool ok = false;
    std::string error; // ffprobe's complaints
    std::vector<ProbedStream> streams;
};
// ffprobe -show_streams as JSON.
Probe probe(const std::filesystem::path& avi);

// What `ffmpeg -v error -i avi -f null -` prints: empty for a sound file.
std::string decode_errors(const std::filesystem::path& avi);

struct FrameSum {
    int64_t pts = 0;
    long size = 0;
    std::string md5;
};
// The decoded frames of the file's first video stream, converted to `as_pix_fmt` when given.
std::vector<FrameSum> framemd5(const std::filesystem::path& avi,
                               const std::string& as_pix_fmt = "");
// The same for raw images (one after another in `images`, rows packed) through ffmpeg's rawvideo
// input; flip for bottom-up bitmaps.
std::vector<FrameSum> framemd5_raw(const std::vector<uint8_t>& images, const std::string& pix_fmt,
                                   int width, int height, bool flip,
                                   const std::string& as_pix_fmt = "");

// Images as ffmpeg's rawvideo input reads them: packed rows, one image after another; flip for
// bottom-up bitmaps.
struct RawImages {
    std::vector<uint8_t> bytes;
    std::string pix_fmt;
    int width = 0, height = 0;
    bool flip = false;
};
// How the raw images are encoded before they are decoded as the reference: a filter chain and the
// output options (none: the images as they are).
struct ReferenceEncoding {
    std::string filters;
    std::vector<std::string> options;
};
struct JudgedFile {
    std::filesystem::path avi;
    std::string audio_format; // of its decoded audio, as for decoded_audio; empty for none
};
struct FileContent {
    std::vector<FrameSum> frames; // the file's first video stream
    std::vector<uint8_t> audio;   // its first audio stream, when a format was asked
};
struct Content {
    std::vector<FrameSum> reference; // the raw images, encoded as asked, decoded
    std::vector<FileContent> files;  // in the order given
    std::string error;               // ffmpeg's complaints
};
// framemd5 of each file and of the reference (converted to `as_pix_fmt` when given) and the
// files' decoded audio, from one ffmpeg run, with one more for an encoded reference.
Content judge_content(const std::vector<JudgedFile>& files, const RawImages& images,
                      const ReferenceEncoding& encoding, const std::string& as_pix_fmt);

// The decoded samples of the first audio stream as raw little-endian PCM ("s16le", "s24le").
std::vector<uint8_t> decoded_audio(const std::filesystem::path& avi, const std::string& format);

struct RiffChunk {
    std::string id;        // "RIFF", "LIST", "00dc", ...
    std::string list_type; // "AVI ", "movi", ... for RIFF and LIST
    uint64_t offset = 0;   // of the chunk header
    uint32_t size = 0;     // of the data
    std::vector<RiffChunk> children;
};
// The chunk tree; a truncated or malformed file ends the walk where it breaks (`complete`
// false).
struct RiffFile {
    bool complete = false;
    uint64_t file_size = 0;
    std::vector<RiffChunk> chunks;
};
RiffFile walk_riff(const std::filesystem::path& avi);
// Every chunk below `chunks` (depth first) with that id.
std::vector<const RiffChunk*> find_chunks(const std::vector<RiffChunk>& chunks,
                                          const std::string& id);

} // namespace velm::testsupport
