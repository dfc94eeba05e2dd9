/*
 * Compresses a decoded frame into a JPEG file through libjpeg and reports a failure as a code and
 * a text. Library errors jump out of the compressor, while file errors come from errno. Both end
 * up in one Failure owned by write_jpeg, which logs it once the file is closed.
 */
#include "jpeg_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace orvsdi {

namespace {

struct Failure {
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
};

struct ErrorManager {
    // Must stay the first member: on_error casts the library's pointer to it back to the whole
    // struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    Failure* failure;
};

void on_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->failure->code = err->pub.msg_code;
    err->pub.format_message(cinfo, err->failure->text);
    // The library requires that error_exit does not return.
    std::longjmp(err->jump, 1);
}

void set_422(jpeg_compress_struct& c) {
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 1;
    for (int i = 1; i < 3; ++i) {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
}

// Only trivially destructible objects live here: the library leaves through longjmp.
bool compress(FILE* out, const DecodedFrame& frame, int quality, Failure& failure) {
    jpeg_compress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    err.failure = &failure;
    // Armed before the first library call, since creating the compressor can already fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = static_cast<JDIMENSION>(frame.width());
    c.image_height = static_cast<JDIMENSION>(frame.height());
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_YCbCr);
    // Has to follow jpeg_set_colorspace, which sets sampling factors of its own. Chroma is halved
    // across only: 1920x1080 luma goes with 960x1080 chroma.
    set_422(c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = frame.line(static_cast<int>(c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

void system_failure(Failure& f) {
    f.code = errno;
    std::snprintf(f.text, sizeof f.text, "%s", std::strerror(errno));
}

} // namespace

BYTE write_jpeg(const log::Site& site, const std::string& utf8_path, const DecodedFrame& frame,
                int quality) {
    Failure failure;
    bool ok = false;
    if (FILE* out = std::fopen(utf8_path.c_str(), "wb")) {
        std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
        ok = compress(out, frame, quality, failure);
        // Flushing and closing can reveal write errors that buffering hid. Both calls run even
        // after a failure, but only the first failure is kept.
        if (std::fflush(out) != 0 && ok) {
            ok = false;
            system_failure(failure);
        }
        if (std::fclose(out) != 0 && ok) {
            ok = false;
            system_failure(failure);
        }
    } else {
        system_failure(failure);
    }
    if (!ok) {
        // The code is a libjpeg message number or an errno value, depending on which step failed.
        log::record(site, log::kError, static_cast<DWORD>(failure.code),
                    u"Can't save JPEG file: %hs", failure.text);
        return ORVSDI_STATUS_FAILED;
    }
    return ORVSDI_STATUS_OK;
}

} // namespace orvsdi
