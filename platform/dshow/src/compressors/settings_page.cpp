// The settings page of the compressors with predicted frames: key-frame rate and quality,
// through the filter's IAMVideoCompression.
#include "../classes.h"
#include "../resources/resource.h"

#include <streams.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velm::dshow {
namespace {

// Edits the two values as text. Connecting takes a reference to the compressor, activation copies
// its current values into the edit boxes, and applying parses both boxes and writes them back. The
// reference is held until the page is disconnected, connected to another object or destroyed.
class CompressorSettingsPage final : public CBasePropertyPage {
public:
    CompressorSettingsPage()
        : CBasePropertyPage(u"Compressor settings page", nullptr, IDD_COMPRESSOR_SETTINGS_PAGE, 0) {
    }
    // A page destroyed while still connected gives its reference back here; after a disconnect the
    // pointer is null and nothing happens.
    ~CompressorSettingsPage() override { OnDisconnect(); }

    HRESULT OnConnect(IUnknown* object) override {
        // Releases the object of an earlier connection first, since QueryInterface overwrites the
        // pointer.
        OnDisconnect();
        return object->QueryInterface(IID_IAMVideoCompression,
                                      reinterpret_cast<void**>(&compression_));
    }
    HRESULT OnDisconnect() override {
        if (compression_)
            compression_->Release();
        compression_ = nullptr;
        return S_OK;
    }

    HRESULT OnActivate() override {
        if (!compression_)
            return E_UNEXPECTED;
        long key_frame_rate = 0;
        double quality = 0;
        compression_->get_KeyFrameRate(&key_frame_rate);
        compression_->get_Quality(&quality);
        char text[32];
        filling_ = true; // the edits' own change notices do not make the page dirty
        std::snprintf(text, sizeof text, "%ld", key_frame_rate);
        set_text(IDC_KEY_FRAME_RATE, text);
        std::snprintf(text, sizeof text, "%g", quality);
        set_text(IDC_QUALITY, text);
        filling_ = false;
        return S_OK;
    }

    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE &&
            (LOWORD(wParam) == IDC_KEY_FRAME_RATE || LOWORD(wParam) == IDC_QUALITY)) {
            // Setting an edit's text raises EN_CHANGE before the call returns, so a plain flag
            // around the calls is enough to tell filling from typing.
            if (!filling_)
                SetDirty();
            return TRUE;
        }
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
    }

    // Values that do not read as numbers leave the filter's settings as they are.
    HRESULT OnApplyChanges() override {
        long key_frame_rate = 0;
        double quality = 0;
        // Both boxes are parsed before either value is put, so an unreadable quality does not
        // leave a new key-frame rate behind. Ranges are left to the filter's put methods.
        if (!number(IDC_KEY_FRAME_RATE, &key_frame_rate) || !number(IDC_QUALITY, &quality))
            return E_INVALIDARG;
        HRESULT hr = compression_->put_KeyFrameRate(key_frame_rate);
        if (SUCCEEDED(hr))
            hr = compression_->put_Quality(quality);
        return hr;
    }

protected:
    std::u16string Title() override { return u"Compressor Settings"; }

private:
    std::string text(int id) const {
        // Room for 80 characters and the terminator. Without a dialog the text stays empty, which
        // number() rejects.
        WCHAR buffer[81] = {};
        if (m_Dlg)
            GetWindowTextW(GetDlgItem(m_Dlg, id), buffer, 81);
        return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
    }
    void set_text(int id, const std::string& value) const {
        if (!m_Dlg)
            return;
        const std::u16string wide(value.begin(), value.end());
        SetWindowTextW(GetDlgItem(m_Dlg, id), wide.c_str());
    }
    template <class T> bool number(int id, T* value) const {
        const std::string s = text(id);
        char* end = nullptr;
        if constexpr (std::is_floating_point_v<T>)
            *value = std::strtod(s.c_str(), &end);
        else
            *value = std::strtol(s.c_str(), &end, 10);
        // The whole text must be used up: "12" passes, "12x" and an empty box do not. *value is
        // written in either case, so the result has to be looked at first.
        return !s.empty() && end && *end == '\0';
    }

    IAMVideoCompression* compression_ = nullptr;
    bool filling_ = false;
};

} // namespace

IUnknown* make_compressor_settings_page() {
    auto* page = new CompressorSettingsPage;
    // The object starts with a count of zero, so the caller's reference is added here.
    page->NonDelegatingAddRef();
    return static_cast<IPropertyPage*>(page);
}

} // namespace velm::dshow
