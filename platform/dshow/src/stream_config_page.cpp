// The system's stream-configuration page: lists a pin's IAMStreamConfig capabilities and sets
// the one picked in its format list.
#include "classes.h"

#include <streams.h>

#include <vector>

namespace velm::dshow {
namespace {

constexpr int kFormatList = 1000; // combo box of the capabilities
constexpr WORD kSelectionChanged = 1;
constexpr UINT kGetSelection = 0x0147;

class StreamConfigPage final : public CBasePropertyPage {
public:
    StreamConfigPage() : CBasePropertyPage(u"Stream configuration page", nullptr, 0, 0) {}
    ~StreamConfigPage() override { OnDisconnect(); }

    HRESULT OnConnect(IUnknown* object) override {
        OnDisconnect();
        return object->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config_));
    }
    HRESULT OnDisconnect() override {
        if (config_)
            config_->Release();
        config_ = nullptr;
        return S_OK;
    }

    // Reads the capabilities and marks the current format.
    HRESULT OnActivate() override {
        if (!config_)
            return E_UNEXPECTED;
        formats_.clear();
        selected_ = -1;
        int count = 0, size = 0;
        HRESULT hr = config_->GetNumberOfCapabilities(&count, &size);
        if (FAILED(hr))
            return hr;
        std::vector<BYTE> caps(size_t(std::max(size, 0)));
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            if (config_->GetStreamCaps(i, &mt, caps.data()) == S_OK && mt) {
                formats_.emplace_back(*mt);
                DeleteMediaType(mt);
            }
        }
        AM_MEDIA_TYPE* current = nullptr;
        if (SUCCEEDED(config_->GetFormat(&current)) && current) {
            const CMediaType now(*current);
            DeleteMediaType(current);
            for (size_t i = 0; i < formats_.size(); ++i)
                if (formats_[i] == now)
                    selected_ = int(i);
        }
        return S_OK;
    }

    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND && LOWORD(wParam) == kFormatList &&
            HIWORD(wParam) == kSelectionChanged) {
            selected_ = int(SendMessageW(GetDlgItem(hwnd, kFormatList), kGetSelection, 0, 0));
            SetDirty();
            return TRUE;
        }
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
    }

    HRESULT OnApplyChanges() override {
        if (selected_ < 0 || size_t(selected_) >= formats_.size())
            return S_OK;
        return config_->SetFormat(&formats_[size_t(selected_)]);
    }

protected:
    std::u16string Title() override { return u"Stream Format"; }

private:
    IAMStreamConfig* config_ = nullptr;
    std::vector<CMediaType> formats_;
    int selected_ = -1;
};

} // namespace

IUnknown* make_stream_config_page() {
    auto* page = new StreamConfigPage;
    page->NonDelegatingAddRef();
    return static_cast<IPropertyPage*>(page);
}

} // namespace velm::dshow
