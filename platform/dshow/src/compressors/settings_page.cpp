// The settings page of the compressors with predicted frames: key-frame rate and quality,
// through the filter's IAMVideoCompression.
#include "../classes.h"

#include <streams.h>

#include <cwchar>
#include <string>

namespace velm::dshow {
namespace {

constexpr int kKeyFrameRate = 1001; // edit boxes of the page's dialog
constexpr int kQuality = 1002;
constexpr WORD kEditChanged = 0x0300;

class CompressorSettingsPage final : public CBasePropertyPage {
public:
    CompressorSettingsPage() : CBasePropertyPage(u"Compressor settings page", nullptr, 0, 0) {}
    ~CompressorSettingsPage() override { OnDisconnect(); }

    HRESULT OnConnect(IUnknown* object) override {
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
        compression_->get_KeyFrameRate(&key_frame_rate_);
        compression_->get_Quality(&quality_);
        set_text(kKeyFrameRate, std::to_string(key_frame_rate_));
        set_text(kQuality, std::to_string(quality_));
        return S_OK;
    }

    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND && HIWORD(wParam) == kEditChanged &&
            (LOWORD(wParam) == kKeyFrameRate || LOWORD(wParam) == kQuality)) {
            SetDirty();
            return TRUE;
        }
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
    }

    HRESULT OnApplyChanges() override {
        key_frame_rate_ = long(std::strtol(text(kKeyFrameRate).c_str(), nullptr, 10));
        quality_ = std::strtod(text(kQuality).c_str(), nullptr);
        HRESULT hr = compression_->put_KeyFrameRate(key_frame_rate_);
        if (SUCCEEDED(hr))
            hr = compression_->put_Quality(quality_);
        return hr;
    }

protected:
    std::u16string Title() override { return u"Compressor Settings"; }

private:
    std::string text(int id) const {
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

    IAMVideoCompression* compression_ = nullptr;
    long key_frame_rate_ = 0;
    double quality_ = 0;
};

} // namespace

IUnknown* make_compressor_settings_page() {
    auto* page = new CompressorSettingsPage;
    page->NonDelegatingAddRef();
    return static_cast<IPropertyPage*>(page);
}

} // namespace velm::dshow
