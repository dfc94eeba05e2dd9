#include "file_naming.h"

#include "panels_resource.h"

#include <algorithm>
#include <string>

namespace {

using Name = std::u16string;

// Where the file part of a path starts: after its last "\" or "/".
size_t FilePartStart(const Name& name) {
    size_t slash = name.find_last_of(u"\\/");
    return slash == Name::npos ? 0 : slash + 1;
}

// Where the extension starts (its "."), or the name's end when the file part has none.
size_t ExtensionStart(const Name& name) {
    size_t dot = name.find_last_of(u'.');
    return dot == Name::npos || dot < FilePartStart(name) ? name.size() : dot;
}

// The decimal number held by digits, plus one, in at least as many digits: "09" gives "10",
// "99" gives "100", "" gives "1". Carried as text, so any number of digits works.
Name Increment(Name digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != u'9') {
            ++digits[i];
            return digits;
        }
        digits[i] = u'0';
    }
    return u'1' + digits;
}

void Store(const Name& name, WCHAR* out, size_t cch) {
    if (cch == 0)
        return;
    size_t n = std::min(name.size(), cch - 1);
    std::copy_n(name.data(), n, out);
    out[n] = 0;
}

Name Load(const WCHAR* in, size_t cch) {
    return Name(in, std::find(in, in + cch, u'\0'));
}

} // namespace

LPCWSTR FileExtension(DWORD mode, DWORD imageType) {
    switch (mode) {
    case IDD_SINGLE_FRAME_OPTS:
    case IDD_MULTIPLE_FRAME_OPTS:
    case CAPTURE_SINGLE_FRAME:
    case CAPTURE_SERIES:
        switch (imageType) {
        case IMAGE_TYPE_JPEG:
            return u".jpg";
        case IMAGE_TYPE_BMP:
            return u".bmp";
        case IMAGE_TYPE_TIFF:
            return u".tif";
        case IMAGE_TYPE_RAW:
            return u".raw";
        }
        return u"";
    case IDD_AVI_OPTS:
    case CAPTURE_AVI:
        return u".avi";
    }
    return u"";
}

void ReplaceFileExtension(WCHAR* name, size_t cch, LPCWSTR ext) {
    Name path = Load(name, cch);
    path.resize(ExtensionStart(path));
    Store(path + ext, name, cch);
}

void SetFileExtension(CaptureModeOptions& record, DWORD mode, DWORD imageType) {
    ReplaceFileExtension(record.FileName, MAX_PATH, FileExtension(mode, imageType));
}

void NextFileName(CaptureModeOptions& record) {
    Name path = Load(record.FileName, MAX_PATH);
    size_t stem_start = FilePartStart(path);
    size_t ext_start = ExtensionStart(path);
    size_t digits_start = ext_start;
    while (digits_start > stem_start && path[digits_start - 1] >= u'0' &&
           path[digits_start - 1] <= u'9')
        --digits_start;
    Name number = Increment(path.substr(digits_start, ext_start - digits_start));
    Store(path.substr(0, digits_start) + number + path.substr(ext_start), record.FileName,
          MAX_PATH);
}
