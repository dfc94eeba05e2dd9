// The capture's file names: the extension of a mode and format, and the next name after a capture.
#include "panels/file_naming.h"
#include "panels/panels_resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the naming functions on plain records, without any window. Each table row puts a name
// into a record, calls the function under test and compares the name it left in the same field.
// The field is fixed in size, so names are cut to leave room for the terminator, which the zeroed
// record supplies.
CaptureModeOptions Named(const std::u16string& name) {
    CaptureModeOptions record{};
    name.copy(record.FileName, MAX_PATH - 1);
    return record;
}

// Narrows each unit separately, which is enough for the ASCII names here; it serves failure
// messages only.
std::string Utf8(const WCHAR* s) {
    std::string out;
    for (; *s; ++s)
        out += char(*s);
    return out;
}

// The mode may be given as a capture constant or as the id of its options dialog. For AVI the
// image type is ignored: JPEG still gives .avi.
TEST(CaptureNaming, TheExtensionFollowsTheModeAndTheImageType) {
    struct Case {
        const char16_t* name;
        DWORD mode;
        DWORD imageType;
        const char16_t* want;
    } cases[] = {
        {u"C:\\clips\\clip", CAPTURE_AVI, IMAGE_TYPE_JPEG, u"C:\\clips\\clip.avi"},
        {u"C:\\clips\\clip.bmp", IDD_AVI_OPTS, IMAGE_TYPE_BMP, u"C:\\clips\\clip.avi"},
        {u"C:\\shots\\image.bmp", CAPTURE_SINGLE_FRAME, IMAGE_TYPE_JPEG, u"C:\\shots\\image.jpg"},
        {u"image", IDD_SINGLE_FRAME_OPTS, IMAGE_TYPE_TIFF, u"image.tif"},
        {u"run09.bmp", CAPTURE_SERIES, IMAGE_TYPE_RAW, u"run09.raw"},
        {u"run09.jpg", IDD_MULTIPLE_FRAME_OPTS, IMAGE_TYPE_BMP, u"run09.bmp"},
        // A dot in a folder is no extension.
        {u"C:\\my.shots\\image", CAPTURE_SINGLE_FRAME, IMAGE_TYPE_BMP, u"C:\\my.shots\\image.bmp"},
        {u"/home/u/my.dir/clip", CAPTURE_AVI, 0, u"/home/u/my.dir/clip.avi"},
        {u"/home/u/a.b/c.d.raw", CAPTURE_SINGLE_FRAME, IMAGE_TYPE_JPEG, u"/home/u/a.b/c.d.jpg"},
        {u"C:\\a.b/c", CAPTURE_AVI, 0, u"C:\\a.b/c.avi"},
    };
    for (const Case& c : cases) {
        CaptureModeOptions record = Named(c.name);
        SetFileExtension(record, c.mode, c.imageType);
        EXPECT_EQ(std::u16string(record.FileName), c.want) << Utf8(c.name) << " " << c.mode;
    }
}

TEST(CaptureNaming, AReplacedExtensionIsCutToTheField) {
    // Seven characters and the terminator fill the field, so the longer .tiff loses its last
    // letter.
    WCHAR name[8] = u"abc.bmp";
    ReplaceFileExtension(name, 8, u".tiff");
    EXPECT_EQ(std::u16string(name), u"abc.tif");
}

// Only digits at the very end of the stem count: clip9.x has none there and becomes clip9.x1. A
// name without a number gets 1, 007 keeps its zeros as 008, and 99 grows to 100.
TEST(CaptureNaming, TheNextNameIncrementsTheTrailingNumberKeepingItsWidth) {
    struct Case {
        const char16_t* name;
        const char16_t* want;
    } cases[] = {
        {u"C:\\clips\\clip.avi", u"C:\\clips\\clip1.avi"},
        {u"run09.bmp", u"run10.bmp"},
        {u"run99.bmp", u"run100.bmp"},
        {u"C:\\shots", u"C:\\shots1"},
        {u"image", u"image1"},
        {u"007", u"008"},
        // Digit runs longer than any integer carry as text.
        {u"C:\\clips\\clip_20240101123000.avi", u"C:\\clips\\clip_20240101123001.avi"},
        {u"C:\\clips\\clip_99999999999999999999.avi", u"C:\\clips\\clip_100000000000000000000.avi"},
        // Folders, dotted or numbered, are left alone.
        {u"C:\\my.shots\\series", u"C:\\my.shots\\series1"},
        {u"C:\\run5\\shots", u"C:\\run5\\shots1"},
        {u"/home/u/v1.2/run7", u"/home/u/v1.2/run8"},
        {u"/data/shots", u"/data/shots1"},
        {u"/data/clip9.x.avi", u"/data/clip9.x1.avi"},
        {u"C:\\a.b/c.avi", u"C:\\a.b/c1.avi"},
    };
    for (const Case& c : cases) {
        CaptureModeOptions record = Named(c.name);
        NextFileName(record);
        EXPECT_EQ(std::u16string(record.FileName), c.want) << Utf8(c.name);
    }
}

} // namespace
