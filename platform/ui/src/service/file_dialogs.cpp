// GetOpenFileNameW and GetSaveFileNameW through the dialog service: the filter list, the
// default extension, and the prompts for a file that must exist or is to be replaced.
#include "service_call.h"

#include "velm/win32/paths.h"

#include <filesystem>

namespace velm::ui {
namespace {

// Kept per thread, so `CommDlgExtendedError` must be called on the thread that opened the dialog.
// `file_dialog` sets it outside the service call, which may run on another thread.
thread_local DWORD last_error = 0;

// "Name\0*.a;*.b\0Name\0*.*\0\0"
std::vector<FileFilter> read_filters(LPCWSTR list) {
    std::vector<FileFilter> filters;
    // For "Text\0*.txt\0\0" the first step skips 5 characters to the pattern and the second 6 to
    // the closing zero. A null list gives no filters, and a name without a pattern ends the list
    // and is dropped.
    while (list && *list) {
        FileFilter f;
        f.name = list;
        list += f.name.size() + 1;
        if (!*list)
            break;
        f.patterns = list;
        list += f.patterns.size() + 1;
        filters.push_back(std::move(f));
    }
    return filters;
}

// The index after the last separator of either kind: 5 for "C:\a\b.txt", and 0 for a bare name.
size_t name_start(const std::u16string& path) {
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// Only dots in the file name count, so "/a.b/c" has no extension, while a leading dot as in
// ".profile" counts as one.
bool has_extension(const std::u16string& path) {
    return path.find(u'.', name_start(path)) != std::u16string::npos;
}

bool exists(const std::u16string& path) {
    // A path that can't be examined counts as missing instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(win32::map_path(path), ec);
}

// Asks again until the user gives a name the flags accept, or cancels.
std::optional<FileChoice> choose(DialogService& service, FileRequest request,
                                 const std::u16string& default_extension) {
    for (;;) {
        auto choice = service.file(request);
        if (!choice)
            return choice;
        // The extension is added before the checks, so "notes" with the default "txt" is looked
        // up, shown in the prompts and returned as "notes.txt".
        if (!default_extension.empty() && !has_extension(choice->path))
            choice->path += u"." + default_extension;
        std::u16string name = choice->path.substr(name_start(choice->path));
        std::u16string caption =
            request.title.empty() ? (request.save ? u"Save As" : u"Open") : request.title;
        if (!request.save && (request.flags & OFN_FILEMUSTEXIST) && !exists(choice->path)) {
            service.message_box({request.owner,
                                 name + u"\nFile not found.\nCheck the file name and try again.",
                                 caption, MB_OK | MB_ICONWARNING});
        } else if (request.save && (request.flags & OFN_OVERWRITEPROMPT) && exists(choice->path)) {
            // Any answer but yes goes round again with the file dialog.
            if (service.message_box({request.owner,
                                     name + u" already exists.\nDo you want to replace it?",
                                     caption, MB_YESNO | MB_ICONWARNING}) == IDYES)
                return choice;
        } else {
            return choice;
        }
        // The next round starts from the name and filter just chosen. `request` is this function's
        // own copy, so the caller's stays unchanged.
        request.file_name = name;
        request.filter = choice->filter;
    }
}

BOOL file_dialog(LPOPENFILENAMEW ofn, bool save) {
    // Cleared first, so that after a cancelled dialog, which also returns FALSE, the error reads
    // 0.
    last_error = 0;
    // Nothing from `pvReserved` on is used here, so a shorter structure that ends before it is
    // accepted.
    if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEW, pvReserved)) {
        last_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        last_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    FileRequest request;
    request.save = save;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : u"";
    request.filters = read_filters(ofn->lpstrFilter);
    // `nFilterIndex` counts from 1, and the request from 0. Zero or an index past the list keeps
    // the request's default.
    if (ofn->nFilterIndex > 0 && ofn->nFilterIndex <= request.filters.size())
        request.filter = ofn->nFilterIndex - 1;
    request.flags = ofn->Flags;
    // The search stops at `nMaxFile`, so a buffer without a terminating zero isn't read past its
    // end.
    std::u16string initial(ofn->lpstrFile,
                           std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, 0));
    // "C:\docs\a.txt" splits at 8 into the folder "C:\docs" and the name "a.txt". A folder given
    // here takes precedence over `lpstrInitialDir`.
    size_t split = name_start(initial);
    request.file_name = initial.substr(split);
    request.folder =
        split ? initial.substr(0, split - 1) : (ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"");
    std::u16string default_extension = ofn->lpstrDefExt ? ofn->lpstrDefExt : u"";

    std::optional<FileChoice> choice;
    // The whole loop of dialogs and prompts runs inside one service call, so the owner stays
    // disabled between them.
    run_service_call(ofn->hwndOwner, [&](DialogService& service) {
        choice = choose(service, request, default_extension);
    });
    if (!choice)
        return FALSE;
    const std::u16string& path = choice->path;
    // The terminating zero needs room too. When it doesn't fit, the first character of the buffer
    // receives the needed size, capped at 65535, and the other output fields stay as they were.
    if (path.size() + 1 > ofn->nMaxFile) {
        last_error = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 2)
            ofn->lpstrFile[0] = WCHAR(std::min<size_t>(path.size() + 1, 0xFFFF));
        return FALSE;
    }
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    // For "C:\docs\a.txt" the name offset is 8 and the extension offset 10, just after the dot. A
    // dot that belongs to a folder gives an extension offset of 0.
    size_t name = name_start(path);
    size_t dot = path.find_last_of(u'.');
    ofn->nFileOffset = WORD(name);
    ofn->nFileExtension = WORD(dot != std::u16string::npos && dot >= name ? dot + 1 : 0);
    ofn->nFilterIndex = DWORD(choice->filter + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // A title buffer that is too small gets a shortened name, not an error.
        size_t n = std::min<size_t>(path.size() - name, ofn->nMaxFileTitle - 1);
        std::copy_n(path.begin() + ptrdiff_t(name), n, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) {
    return file_dialog(lpofn, false);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) {
    return file_dialog(lpofn, true);
}

DWORD WINAPI CommDlgExtendedError(void) {
    return last_error;
}
