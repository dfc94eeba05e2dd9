// Media types and frame contents the media-layer tests feed to filters: the five uncompressed
// video types and 48 kHz stereo PCM.
#pragma once

#include <streams.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velm::dshow::testing {

enum class VideoKind { RGB8, RGB24, RGB32, YUY2, UYVY };

inline constexpr VideoKind kVideoKinds[] = {VideoKind::RGB8, VideoKind::RGB24, VideoKind::RGB32,
                                            VideoKind::YUY2, VideoKind::UYVY};

const char* name_of(VideoKind kind);
// The pixel format FFmpeg's tools name for the kind ("pal8", "bgr24", ...).
const char* ffmpeg_pix_fmt(VideoKind kind);
// RGB bitmaps are stored bottom-up, YUV ones top-down.
bool bottom_up(VideoKind kind);

// FORMAT_VideoInfo (a whole VIDEOINFO; RGB8 carries the grey palette), or FORMAT_VideoInfo2 with
// the palette after the header; positive height, fixed-size samples of the image size.
CMediaType video_type(VideoKind kind, int width, int height, REFERENCE_TIME avg_time_per_frame,
                      bool videoinfo2 = false);
// 16 bits: WAVEFORMATEX PCM; 24 bits: WAVEFORMATEXTENSIBLE with the PCM subformat.
CMediaType audio_type(int bits);

// The header of a FORMAT_VideoInfo or FORMAT_VideoInfo2 type.
const BITMAPINFOHEADER* bitmap_header(const AM_MEDIA_TYPE& mt);
// Bytes of one image of the type.
size_t image_bytes(const AM_MEDIA_TYPE& mt);
// Image n of the type: bytes that differ from image to image and from row to row.
std::vector<uint8_t> pattern_image(const AM_MEDIA_TYPE& mt, int n);
// The images (one after another) without the padding that ends each row at a 4-byte boundary:
// the layout ffmpeg's rawvideo input reads.
std::vector<uint8_t> packed_rows(const AM_MEDIA_TYPE& mt, const std::vector<uint8_t>& images);
// `count` bytes of sample block n.
std::vector<uint8_t> pattern_audio(size_t count, int n);

} // namespace velm::dshow::testing
