// CBasePropertyPage: objects, activation through the page-window host, dirty state and Apply.
#include "velm/com/object.h"
#include "velm/com/ptr.h"
#include "velm/dshow/page_window.h"

#include <streams.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velm::com::ComPtr;

namespace {

// Drives a CBasePropertyPage subclass through the IPropertyPage calls without a real window. The
// fixture installs a PageWindowHost whose create callback hands out a made-up handle and keeps the
// message handler, so a test sends WM_COMMAND by calling that handler. From there the message
// reaches LoggingPage, which turns dirty, and Site collects the status change. The calls run as
// site, object, activate, then deactivate, no objects, no site; the handler log shows which of
// them reached the page's own code.
constexpr WORD kEdit = 1001;

class Site final : public velm::com::Object<IPropertyPageSite> {
public:
    std::vector<DWORD> changes;
    STDMETHODIMP OnStatusChange(DWORD flags) override {
        changes.push_back(flags);
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IPropertyPageSite ? static_cast<IPropertyPageSite*>(this) : nullptr;
    }
};

// Records its handlers; an edit change makes it dirty; Apply answers apply_result.
class LoggingPage final : public CBasePropertyPage {
public:
    LoggingPage() : CBasePropertyPage(u"LoggingPage", nullptr, 145, 102) {}

    std::vector<std::string> log;
    // Borrowed from OnConnect without a reference and not cleared on disconnect, so it serves for
    // comparing addresses only.
    IUnknown* object = nullptr;
    HRESULT apply_result = S_OK;

    HRESULT OnConnect(IUnknown* unknown) override {
        log.push_back("connect");
        object = unknown;
        return S_OK;
    }
    HRESULT OnDisconnect() override {
        log.push_back("disconnect");
        return S_OK;
    }
    HRESULT OnActivate() override {
        log.push_back("activate");
        return S_OK;
    }
    HRESULT OnDeactivate() override {
        log.push_back("deactivate");
        return S_OK;
    }
    HRESULT OnApplyChanges() override {
        log.push_back("apply");
        return apply_result;
    }
    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override {
        // LOWORD(wp) is the control's id; the notification code in the high word is ignored, so
        // whatever the edit control reports counts as a change.
        if (msg == WM_COMMAND && LOWORD(wp) == kEdit) {
            SetDirty();
            return TRUE;
        }
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wp, lp);
    }
};

class PropertyPage : public ::testing::Test {
protected:
    void SetUp() override {
        page_ = new LoggingPage;
        // A CUnknown starts with a count of zero; this takes the first reference, which TearDown's
        // Release gives back.
        page_->NonDelegatingAddRef();
        site_ = ComPtr<Site>(new Site);
        velm::dshow::PageWindowHost host;
        host.create = [this](HINSTANCE, int dialog, HWND, velm::dshow::PageMessageHandler h) {
            dialog_ = dialog;
            // Keeping the handler lets a test play the window procedure.
            handler_ = std::move(h);
            return window_;
        };
        host.destroy = [this](HWND hwnd) { destroyed_.push_back(hwnd); };
        host.load_string = [](HINSTANCE, int id) {
            // Builds the title from the last digit of the resource id: the page's title id 102
            // gives 102 % 10 = 2, so "title 2".
            return u"title " + std::u16string(1, u'0' + id % 10);
        };
        velm::dshow::set_page_window_host(host);
    }
    void TearDown() override {
        // The installed callbacks capture this fixture, so the host is cleared before the fixture
        // goes.
        velm::dshow::set_page_window_host({});
        page_->Release();
    }

    LoggingPage* page_;
    ComPtr<Site> site_;
    // Not a real window: the value is only handed out and compared, so it must not reach a window
    // function.
    HWND window_ = reinterpret_cast<HWND>(0x5150);
    int dialog_ = 0;
    velm::dshow::PageMessageHandler handler_;
    std::vector<HWND> destroyed_;
};

TEST_F(PropertyPage, ConnectsActivatesAndAppliesOnlyWhenDirty) {
    IPropertyPage* page = page_;
    RECT rect{0, 0, 10, 10};
    EXPECT_EQ(page->Activate(nullptr, &rect, TRUE), E_UNEXPECTED) << "no object yet";
    EXPECT_EQ(page->SetPageSite(site_.get()), S_OK);
    // A second site is refused while one is set; SetPageSite(nullptr) at the end clears it.
    EXPECT_EQ(page->SetPageSite(site_.get()), E_UNEXPECTED);
    // The site doubles as the page's object, since LoggingPage needs no more than some IUnknown to
    // remember.
    IUnknown* object = site_.get();
    EXPECT_EQ(page->SetObjects(2, &object), E_UNEXPECTED);
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    EXPECT_EQ(page_->object, object);

    ASSERT_EQ(page->Activate(nullptr, &rect, TRUE), S_OK);
    EXPECT_EQ(dialog_, 145);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    // Applying a clean page succeeds without calling OnApplyChanges. The final log proves it:
    // three Apply calls in this test leave two "apply" entries.
    EXPECT_EQ(page->Apply(), S_OK);

    ASSERT_TRUE(handler_);
    EXPECT_EQ(handler_(window_, WM_COMMAND, WPARAM(kEdit), 0), TRUE);
    EXPECT_EQ(site_->changes, std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    page_->apply_result = E_FAIL;
    EXPECT_EQ(page->Apply(), E_FAIL);
    EXPECT_EQ(page->IsPageDirty(), S_OK) << "a failed apply leaves the page dirty";
    page_->apply_result = S_OK;
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    ASSERT_EQ(page->Deactivate(), S_OK);
    EXPECT_EQ(destroyed_, std::vector<HWND>{window_});
    EXPECT_EQ(page->Deactivate(), E_UNEXPECTED);
    // A count of zero drops the object, which is what logs "disconnect".
    EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
    EXPECT_EQ(page_->log, (std::vector<std::string>{"connect", "activate", "apply", "apply",
                                                    "deactivate", "disconnect"}));

    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"title 2");
    // The caller owns the title returned by GetPageInfo and frees it with the COM task allocator.
    CoTaskMemFree(info.pszTitle);
}

TEST_F(PropertyPage, WithoutAWindowHostThePageRunsItsProtocolAlone) {
    velm::dshow::set_page_window_host({});
    IPropertyPage* page = page_;
    IUnknown* object = site_.get();
    page->SetPageSite(site_.get());
    page->SetObjects(1, &object);
    ASSERT_EQ(page->Activate(nullptr, nullptr, TRUE), S_OK);
    // Activation succeeded but made no window, so there is nothing to show.
    EXPECT_EQ(page->Show(5), E_UNEXPECTED);
    ASSERT_EQ(page->Deactivate(), S_OK);
    // The log is read before SetObjects(0, nullptr), so it holds no "disconnect" yet.
    EXPECT_EQ(page_->log, (std::vector<std::string>{"connect", "activate", "deactivate"}));
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
}

} // namespace
