// ijlRead on libjpeg. libjpeg's default error handler ends the process; here every error
// returns to ijlRead through a jump, and a warning (corrupt or missing data that libjpeg would
// paper over) fails the read as well.
#include "ijl.h"

#include "velm/win32/bounded_file.h"
#include "velm/win32/paths.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr DWORD kStateMagic = 0x4A504547; // marks a record that ijlInit set up
// The largest JPEG file read (256 MiB): far beyond any still of the card, and a bound on what a
// hostile name (a device, a huge file) can cost.
constexpr uint64_t kMaxJpegFileBytes = uint64_t(1) << 28;

// Allocated by ijlInit, held through jprops and released by ijlFree.
struct LibraryState {
    DWORD magic = kStateMagic;
};

// libjpeg knows just the manager, through info->err. It must stay the first member, because the
// callbacks cast that pointer back to the whole ErrorTrap.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int warnings;
};

[[noreturn]] void on_error(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// libjpeg passes -1 for a warning and 0 or more for trace messages, which are ignored here.
void on_message(j_common_ptr info, int level) {
    if (level < 0)
        ++reinterpret_cast<ErrorTrap*>(info->err)->warnings;
}

// Replaces the default handler, which prints to stderr.
void on_output(j_common_ptr) {}

IJL_COLOR colour_of(int components) {
    return components == 1 ? IJL_G : components == 3 ? IJL_YCBCR : IJL_OTHER;
}

// Checks the bitmap the caller described against the image and picks libjpeg's output space.
IJLERR check_bitmap(const JPEG_CORE_PROPERTIES& p, const jpeg_decompress_struct& info,
                    J_COLOR_SPACE& out) {
    if (!p.DIBBytes)
        return IJL_INVALID_PTR;
    // The sign of DIBHeight gives the row order, so its magnitude is compared. Widening before the
    // negation keeps the most negative 32-bit height from overflowing.
    if (p.DIBWidth != info.image_width || p.DIBHeight == 0 ||
        DWORD(p.DIBHeight < 0 ? -(long long)p.DIBHeight : p.DIBHeight) != info.image_height)
        return IJL_INVALID_JPEG_PROPERTIES;
    if (p.DIBChannels == 3 && (p.DIBColor == IJL_BGR || p.DIBColor == IJL_RGB))
        out = p.DIBColor == IJL_BGR ? JCS_EXT_BGR : JCS_RGB;
    else if (p.DIBChannels == 1 && p.DIBColor == IJL_G)
        out = JCS_GRAYSCALE;
    else
        return IJL_UNSUPPORTED_BYTES_PER_PIXEL;
    // Computed in 64 bits so the limit test sees the true size: 60000 x 60000 pixels of 3 bytes
    // come to 10.8 billion, over the limit of 2147483647.
    const unsigned long long line = 1ULL * p.DIBWidth * p.DIBChannels + p.DIBPadBytes;
    if (line * info.image_height > 0x7FFFFFFFULL)
        return IJL_INVALID_JPEG_PROPERTIES;
    return IJL_OK;
}

// Lets the caller's JPGColor override the colour space libjpeg detected; values other than grey
// and YCbCr keep the detected one.
J_COLOR_SPACE input_space(IJL_COLOR colour, J_COLOR_SPACE detected) {
    switch (colour) {
    case IJL_G:
        return JCS_GRAYSCALE;
    case IJL_YCBCR:
        return JCS_YCbCr;
    default:
        return detected;
    }
}

// Only trivially destructible locals from the setjmp on: the jump skips destructors.
IJLERR decode(const std::vector<BYTE>& jpeg, JPEG_CORE_PROPERTIES& p, bool whole_image) {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = on_error;
    trap.manager.emit_message = on_message;
    trap.manager.output_message = on_output;
    trap.warnings = 0;
    // Changed between setjmp and a possible longjmp, so it must be volatile to have a defined
    // value after the jump. It names the error for the current stage: not a JPEG until the header
    // is read, damaged data from then on.
    volatile IJLERR failure = IJL_ERR_NOT_JPEG;
    jpeg_create_decompress(&info);
    // Errors raised by the libjpeg calls below come back here through on_error, and the
    // decompressor is released before returning.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return failure;
    }
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    failure = IJL_ERR_DATA;
    // A parameter read fills in the JPG fields and stops before any pixel is decoded, so the DIB
    // fields need not be set yet.
    if (!whole_image) {
        p.JPGWidth = info.image_width;
        p.JPGHeight = info.image_height;
        p.JPGChannels = DWORD(info.num_components);
        p.JPGColor = colour_of(info.num_components);
        jpeg_destroy_decompress(&info);
        return trap.warnings ? IJL_ERR_DATA : IJL_OK;
    }
    J_COLOR_SPACE out = JCS_UNKNOWN;
    if (IJLERR bad = check_bitmap(p, info, out); bad != IJL_OK) {
        jpeg_destroy_decompress(&info);
        return bad;
    }
    // Both colour spaces must be set after jpeg_read_header, which assigns defaults, and before
    // jpeg_start_decompress, which fixes the conversion.
    info.jpeg_color_space = input_space(p.JPGColor, info.jpeg_color_space);
    info.out_color_space = out;
    jpeg_start_decompress(&info);
    const size_t line = size_t(p.DIBWidth) * p.DIBChannels + p.DIBPadBytes;
    const bool bottom_up = p.DIBHeight < 0;
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        // With a negative DIBHeight the first scanline lands in the last row: for 6 lines, y = 0
        // goes to row 5. The pad bytes that end a row are not written.
        JSAMPROW row = p.DIBBytes + line * (bottom_up ? info.output_height - 1 - y : y);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The pixels may already be in the bitmap when a warning turns the result into an error.
    return trap.warnings ? IJL_ERR_DATA : IJL_OK;
}

IJLERR load_file(const char* name, std::vector<BYTE>& out) {
    if (!name || !*name)
        return IJL_INVALID_FILENAME;
    const velm::win32::BoundedFile file(velm::win32::map_path(std::string_view(name)),
                                        kMaxJpegFileBytes);
    switch (file.refusal()) {
    case velm::win32::FileRefusal::none:
        break;
    case velm::win32::FileRefusal::too_large:
        return IJL_MEMORY_ERROR;
    default: // missing, or a device, pipe or directory
        return IJL_INVALID_FILENAME;
    }
    // A result shorter than the size the file reported counts as an unexpected end of file.
    out = file.read(0, file.size());
    return out.size() == file.size() ? IJL_OK : IJL_ERROR_EOF;
}

bool initialised(const JPEG_CORE_PROPERTIES* p) {
    return p && p->jprops && static_cast<LibraryState*>(p->jprops)->magic == kStateMagic;
}

} // namespace

// Resets the whole record before setting defaults, so callers fill in their fields afterwards. The
// defaults describe a 3-channel BGR bitmap without padding.
IJLERR ijlInit(JPEG_CORE_PROPERTIES* jcprops) {
    if (!jcprops)
        return IJL_INVALID_PTR;
    *jcprops = JPEG_CORE_PROPERTIES{};
    jcprops->DIBChannels = 3;
    jcprops->DIBColor = IJL_BGR;
    jcprops->JPGChannels = 3;
    jcprops->JPGColor = IJL_YCBCR;
    jcprops->jquality = 75;
    jcprops->jprops = new LibraryState;
    return IJL_OK;
}

IJLERR ijlFree(JPEG_CORE_PROPERTIES* jcprops) {
    if (!initialised(jcprops))
        return IJL_NOT_INITIALISED;
    delete static_cast<LibraryState*>(jcprops->jprops);
    // Clearing the pointer makes a second ijlFree, or a later ijlRead, report IJL_NOT_INITIALISED.
    jcprops->jprops = nullptr;
    return IJL_OK;
}

// Gathers the complete JPEG in memory from a file or the caller's buffer, then decodes it. Nothing
// is kept between calls, so a whole-image read after a parameter read loads and parses the source
// again.
IJLERR ijlRead(JPEG_CORE_PROPERTIES* jcprops, IJLIOTYPE iotype) {
    if (!initialised(jcprops))
        return IJL_NOT_INITIALISED;
    std::vector<BYTE> jpeg;
    switch (iotype) {
    case IJL_JFILE_READPARAMS:
    case IJL_JFILE_READWHOLEIMAGE:
        if (IJLERR e = load_file(jcprops->JPGFile, jpeg); e != IJL_OK)
            return e;
        break;
    case IJL_JBUFF_READPARAMS:
    case IJL_JBUFF_READWHOLEIMAGE:
        if (!jcprops->JPGBytes)
            return IJL_INVALID_PTR;
        jpeg.assign(jcprops->JPGBytes, jcprops->JPGBytes + jcprops->JPGSizeBytes);
        break;
    default:
        return IJL_INVALID_ENCODER;
    }
    const bool whole = iotype == IJL_JFILE_READWHOLEIMAGE || iotype == IJL_JBUFF_READWHOLEIMAGE;
    return decode(jpeg, *jcprops, whole);
}
