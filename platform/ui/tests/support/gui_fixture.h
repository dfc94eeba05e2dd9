// A GUI thread per test and a window class that records the messages its windows get.
#pragma once

#include "velm/ui/gui_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm::ui::testing {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Seen&) const = default;
};

class GuiTest : public ::testing::Test {
protected:
    static constexpr LPCWSTR kClass = u"VelmUiTestWindow";

    void SetUp() override;
    void TearDown() override;

    // A window of the recording class; `parent` is the owner of a top-level window.
    HWND make(DWORD style, RECT rect, HWND parent = nullptr, int id = 0, DWORD ex_style = 0);

    // The messages in `filter` that windows got since the last call.
    std::vector<Seen> take(std::initializer_list<UINT> filter);

    // Called for every message before it is recorded; a non-empty result is the answer.
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;

    std::unique_ptr<GuiThread> gui;
    std::vector<Seen> seen;

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    static GuiTest* current;
};

} // namespace velm::ui::testing
