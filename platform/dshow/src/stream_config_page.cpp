// The system's stream-configuration page: lists a pin's IAMStreamConfig capabilities and sets
// the one picked in its format list.
#include "classes.h"
#include "resources/resource.h"

#include <streams.h>

#include <string>
#include <vector>

namespace velm::dshow {
namespace {

// Each byte becomes one UTF-16 unit with no code page involved, which is right for ASCII text
// alone.
std::u16string widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Takes the low byte first, the order in which a FOURCC is laid out: 0x32595559 gives 0x59, 0x55,
// 0x59, 0x32, which reads "YUY2".
std::string fourcc_text(DWORD code) {
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += char((code >> (8 * i)) & 0xFF);
    return text;
}

// What the format list shows of a capability: "YUY2 720 x 576" or "48000 Hz, 16-bit, 2 ch".
std::u16string format_text(const CMediaType& mt) {
    // The size is checked before the cast, since a format block shorter than the structure would
    // be read past its end.
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const BITMAPINFOHEADER& bih =
            reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        // BI_RGB is 0 and has no letters to show, so the bit count tells these types apart, as in
        // "RGB24".
        const std::string kind = bih.biCompression == BI_RGB
                                     ? "RGB" + std::to_string(bih.biBitCount)
                                     : fourcc_text(bih.biCompression);
        // A top-down image has a negative biHeight; -576 is listed as 576.
        return widen(kind + " " + std::to_string(bih.biWidth) + " x " +
                     std::to_string(std::abs(bih.biHeight)));
    }
    if (mt.formattype == FORMAT_WaveFormatEx && mt.cbFormat >= sizeof(WAVEFORMATEX)) {
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        return widen(std::to_string(wfx->nSamplesPerSec) + " Hz, " +
                     std::to_string(wfx->wBitsPerSample) + "-bit, " +
                     std::to_string(wfx->nChannels) + " ch");
    }
    return u"Format";
}

// An entry's index in the list box is also its index in formats_, and selected_ holds that index
// or -1. OnActivate fills both lists, a selection message moves selected_, and OnApplyChanges
// hands the chosen type to the pin.
class StreamConfigPage final : public CBasePropertyPage {
public:
    StreamConfigPage()
        : CBasePropertyPage(u"Stream configuration page", nullptr, IDD_STREAM_CONFIG_PAGE, 0) {}
    ~StreamConfigPage() override { OnDisconnect(); }

    HRESULT OnConnect(IUnknown* object) override {
        // Releases the interface of an earlier object first, as the query below overwrites
        // config_.
        OnDisconnect();
        return object->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config_));
    }
    HRESULT OnDisconnect() override {
        if (config_)
            config_->Release();
        // The null makes a repeated call harmless: OnConnect and the destructor both disconnect
        // without asking whether it was done.
        config_ = nullptr;
        return S_OK;
    }

    // Reads the capabilities, lists them and marks the current format.
    HRESULT OnActivate() override {
        if (!config_)
            return E_UNEXPECTED;
        HRESULT hr = read_formats();
        if (FAILED(hr))
            return hr;
        if (HWND list = m_Dlg ? GetDlgItem(m_Dlg, IDC_FORMAT_LIST) : nullptr) {
            // The entries go in by index order and carry no data of their own, so a sorting list
            // would break the match with formats_.
            for (const CMediaType& mt : formats_)
                SendMessageW(list, CB_ADDSTRING, 0, LPARAM(format_text(mt).c_str()));
            // With selected_ at -1 this clears the selection, so a current format that is not
            // among the capabilities shows as none.
            SendMessageW(list, CB_SETCURSEL, WPARAM(selected_), 0);
        }
        return S_OK;
    }

    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND && LOWORD(wParam) == IDC_FORMAT_LIST &&
            HIWORD(wParam) == CBN_SELCHANGE) {
            selected_ = int(SendMessageW(GetDlgItem(hwnd, IDC_FORMAT_LIST), CB_GETCURSEL, 0, 0));
            SetDirty();
            return TRUE;
        }
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
    }

    HRESULT OnApplyChanges() override {
        // With nothing picked, applying succeeds and leaves the pin's format alone.
        if (selected_ < 0 || size_t(selected_) >= formats_.size())
            return S_OK;
        return config_->SetFormat(&formats_[size_t(selected_)]);
    }

protected:
    std::u16string Title() override { return u"Stream Format"; }

private:
    HRESULT read_formats() {
        formats_.clear();
        selected_ = -1;
        int count = 0, size = 0;
        HRESULT hr = config_->GetNumberOfCapabilities(&count, &size);
        if (FAILED(hr))
            return hr;
        // A negative size becomes an empty buffer; cast straight to size_t it would ask for a huge
        // one.
        std::vector<BYTE> caps(size_t(std::max(size, 0)));
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            // Skipped capabilities leave no hole, so an index in formats_ may differ from the
            // pin's own; that does no harm because SetFormat takes the type itself.
            if (config_->GetStreamCaps(i, &mt, caps.data()) == S_OK && mt) {
                formats_.emplace_back(*mt);
                DeleteMediaType(mt);
            }
        }
        AM_MEDIA_TYPE* current = nullptr;
        if (SUCCEEDED(config_->GetFormat(&current)) && current) {
            const CMediaType now(*current);
            DeleteMediaType(current);
            // The search runs to the end, so of several equal types the last is marked.
            for (size_t i = 0; i < formats_.size(); ++i)
                if (formats_[i] == now)
                    selected_ = int(i);
        }
        return S_OK;
    }

    IAMStreamConfig* config_ = nullptr;
    std::vector<CMediaType> formats_;
    int selected_ = -1;
};

} // namespace

IUnknown* make_stream_config_page() {
    auto* page = new StreamConfigPage;
    // A base class object starts with a count of zero; this gives the caller the one reference it
    // must release.
    page->NonDelegatingAddRef();
    return static_cast<IPropertyPage*>(page);
}

} // namespace velm::dshow
