// What the layer keeps per dialog window, and the steps dialogs share.
#pragma once

#include "dialog_units.h"

#include "windows.h"

#include <memory>

namespace velm::ui {

struct DialogState {
    DLGPROC proc = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    WORD default_id = 0;  // set by DM_SETDEFID; 0 looks for a BS_DEFPUSHBUTTON
    HFONT font = nullptr; // made from the template, deleted with the dialog
    BaseUnits units{};    // of `font`, as MapDialogRect converts
    HWND last_focus = nullptr;
};

// The state of a dialog window, or null for any other window.
std::shared_ptr<DialogState> dialog_state(HWND hwnd);

// Makes the dialog of a template (plain or extended) of `size` bytes; null when it fails.
HWND create_dialog(HINSTANCE instance, const void* dialog_template, size_t size, HWND parent,
                   DLGPROC proc, LPARAM param, bool modal);

// The template of resource `name`, or null (last error set).
const void* dialog_resource(HINSTANCE instance, LPCWSTR name, size_t* size);

// Whether `child` is `dialog` or one of its descendants.
bool in_dialog(HWND dialog, HWND child);

// The first WS_TABSTOP item (visible and enabled) of a dialog, or null.
HWND first_tab_item(HWND dialog);

} // namespace velm::ui
