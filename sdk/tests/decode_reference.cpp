/*
 * Computes in plain scalar code what the decoder should produce and builds the input for it.
 * random_samples() gives the sample lines, a pack function turns them into a raw frame for the
 * decoder, and decode_bgr() takes the same unpacked lines, so an error in unpacking cannot hide in
 * both results. decode_bgr() builds its tables anew from the converter it is given and keeps no
 * state between calls.
 */
#include "decode_reference.h"

#include <algorithm>
#include <cstring>

namespace ref {

// Six samples go into a 64-bit word, first sample lowest, with the top four bits zero. Lines start
// on a new word: 1366 pixels are 2732 samples, (2732 + 5) / 6 = 456 words or 3648 bytes, the last
// word only partly filled.
std::vector<uint8_t> pack_10bit(const Samples& lines, int width) {
    const size_t words = (2 * size_t(width) + 5) / 6;
    std::vector<uint8_t> raw(lines.size() * words * 8, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = 0; j < words; ++j) {
            uint64_t w = 0;
            for (size_t k = 0; k < 6 && 6 * j + k < 2 * size_t(width); ++k)
                w |= uint64_t(lines[i][6 * j + k] & 1023) << (10 * k);
            std::memcpy(&raw[(i * words + j) * 8], &w, 8);
        }
    }
    return raw;
}

// One byte per sample, lines padded with zeros to a multiple of 4: width 33 takes 66 bytes,
// rounded up to 68.
std::vector<uint8_t> pack_8bit(const Samples& lines, int width) {
    const size_t line = (2 * size_t(width) + 3) & ~size_t(3);
    std::vector<uint8_t> raw(lines.size() * line, 0);
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t s = 0; s < 2 * size_t(width); ++s)
            raw[i * line + s] = uint8_t(lines[i][s]);
    return raw;
}

Samples random_samples(std::mt19937& rng, int width, int lines, int max_value) {
    std::uniform_int_distribution<int> d(0, max_value);
    Samples out(lines, std::vector<uint16_t>(2 * size_t(width)));
    for (auto& l : out)
        for (auto& s : l)
            s = uint16_t(d(rng));
    return out;
}

ORVSDI_CameraData camera(DWORD pixel_format, int width, int height, bool interlaced,
                         bool single_field) {
    ORVSDI_CameraData cd{};
    cd.PixelFormat = pixel_format;
    cd.TransferMode = single_field ? TRANSFER_FIELDS : TRANSFER_FRAMES;
    cd.CameraStatus.Mode = interlaced ? CAMERA_MODE_INTERLACED : CAMERA_MODE_PROGRESSIVE;
    cd.CameraStatus.Width = WORD(width);
    cd.CameraStatus.Height = WORD(height);
    return cd;
}

namespace {

struct Tables {
    std::vector<int> yr, yg, yb, crr, crg, cbg, cbb;
};

// Entry i as the tables are defined: single-precision products truncated toward zero.
Tables build(const ORVSDI_CSC& c, int depth) {
    const int n = depth == 10 ? 1024 : 256;
    // Converter offsets are on the 10-bit scale; for 8-bit samples 64 becomes 16 and 512 becomes
    // 128.
    const int yoff = depth == 10 ? c.YOff : c.YOff >> 2;
    const int croff = depth == 10 ? c.CrOff : c.CrOff >> 2;
    const int cboff = depth == 10 ? c.CbOff : c.CbOff >> 2;
    Tables t;
    for (int i = 0; i < n; ++i) {
        // The order of the float products and the integer addition after truncation both affect
        // the last bit; the tests compare bit for bit, so do not regroup them.
        t.yr.push_back(c.RedOffset + int(c.RedGain * (float(i - yoff) * c.Y1)));
        t.yg.push_back(c.GreenOffset + int(c.GreenGain * (float(i - yoff) * c.Y1)));
        t.yb.push_back(c.BlueOffset + int(c.BlueGain * (float(i - yoff) * c.Y1)));
        t.crr.push_back(int((c.R1 * float(i - croff)) * c.RedGain));
        t.crg.push_back(int((c.G1 * float(i - croff)) * c.GreenGain));
        t.cbg.push_back(int((c.G2 * float(i - cboff)) * c.GreenGain));
        t.cbb.push_back(int((c.B1 * float(i - cboff)) * c.BlueGain));
    }
    return t;
}

// The lower limit wins when the limits are crossed: clip(50, 200, 100) gives 200.
int clip(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

} // namespace

std::vector<uint8_t> decode_bgr(const ORVSDI_CameraData& cd, const Samples& raw_lines, int depth,
                                const ORVSDI_CSC& csc, const ORVSDI_LUT* lut, int stride,
                                uint8_t fill) {
    const int width = cd.CameraStatus.Width;
    int lines = cd.CameraStatus.Height;
    bool interlaced = cd.CameraStatus.Mode == 1;
    // A single field is half the lines, rounded down, and comes out in raw order.
    if (interlaced && cd.TransferMode == 1) {
        lines /= 2;
        interlaced = false;
    }
    const Tables t = build(csc, depth);
    // 10-bit tables give sums on a scale four times that of a byte: 1019 >> 2 = 254.
    const int shift = depth == 10 ? 2 : 0;
    std::vector<uint8_t> out(size_t(stride) * lines, fill);
    const int field1 = (lines + 1) / 2;
    for (int i = 0; i < lines; ++i) {
        const int k = !interlaced ? i : (i < field1 ? 2 * i : 2 * (i - field1) + 1);
        const std::vector<uint16_t>& s = raw_lines[i];
        // The last pixel of an odd width has no pair and keeps the fill value.
        for (int p = 0; p < width / 2; ++p) {
            const int cb = s[4 * p + 1], cr = s[4 * p + 3];
            for (int h = 0; h < 2; ++h) {
                const int y = s[4 * p + 2 * h];
                int r = (t.yr[y] + t.crr[cr]) >> shift;
                int g = (t.yg[y] - t.cbg[cb] - t.crg[cr]) >> shift;
                int b = (t.yb[y] + t.cbb[cb]) >> shift;
                r = clip(r, csc.RMin, csc.RMax);
                g = clip(g, csc.GMin, csc.GMax);
                b = clip(b, csc.BMin, csc.BMax);
                // The table is indexed after clipping, when the values fit 0 to 255.
                if (lut) {
                    r = lut->Entries[r].Output_R;
                    g = lut->Entries[g].Output_G;
                    b = lut->Entries[b].Output_B;
                }
                uint8_t* o = &out[size_t(k) * stride + 3 * size_t(2 * p + h)];
                o[0] = uint8_t(b);
                o[1] = uint8_t(g);
                o[2] = uint8_t(r);
            }
        }
    }
    return out;
}

ORVSDI_CSC defaults() {
    ORVSDI_CSC c{};
    c.YOff = 64;
    c.CrOff = 512;
    c.CbOff = 512;
    c.Y1 = 1.164f;
    c.R1 = 1.596f;
    c.G1 = 0.813f;
    c.G2 = 0.392f;
    c.B1 = 2.017f;
    c.RMax = c.GMax = c.BMax = 255;
    c.RedGain = c.GreenGain = c.BlueGain = 1.0f;
    return c;
}

ORVSDI_CSC random_csc(std::mt19937& rng) {
    std::uniform_real_distribution<float> coeff(-3.0f, 3.0f), gain(0.0f, 4.0f);
    std::uniform_int_distribution<int> off(-1100, 1100), chan(-128, 127), byte(0, 255);
    ORVSDI_CSC c{};
    c.YOff = off(rng);
    c.CrOff = off(rng);
    c.CbOff = off(rng);
    c.Y1 = coeff(rng);
    c.R1 = coeff(rng);
    c.G1 = coeff(rng);
    c.G2 = coeff(rng);
    c.B1 = coeff(rng);
    // Red and green limits stay in order, 0 to 63 and 192 to 255; blue limits are drawn freely to
    // reach the crossed case.
    c.RMin = uint8_t(byte(rng) / 4);
    c.RMax = uint8_t(255 - byte(rng) / 4);
    c.GMin = uint8_t(byte(rng) / 4);
    c.GMax = uint8_t(255 - byte(rng) / 4);
    c.BMin = uint8_t(byte(rng));
    c.BMax = uint8_t(byte(rng)); // may lie below the minimum
    c.RedOffset = static_cast<signed char>(chan(rng));
    c.GreenOffset = static_cast<signed char>(chan(rng));
    c.BlueOffset = static_cast<signed char>(chan(rng));
    c.RedGain = gain(rng);
    c.GreenGain = gain(rng);
    c.BlueGain = gain(rng);
    return c;
}

ORVSDI_CSC uniform_csc(int offset, float coefficient, float gain) {
    ORVSDI_CSC c = defaults();
    c.YOff = c.CrOff = c.CbOff = offset;
    c.Y1 = c.R1 = c.G1 = c.G2 = c.B1 = coefficient;
    c.RedGain = c.GreenGain = c.BlueGain = gain;
    return c;
}

ORVSDI_LUT random_lut(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    ORVSDI_LUT lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entries[i] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(i)};
    return lut;
}

} // namespace ref
