// OleCreatePropertyFrame against a frame host the test drives.
#include "com_fixture.h"
#include "velm/com/collections.h"
#include "velm/com/object.h"
#include "velm/com/property_frame.h"
#include "velm/com/ptr.h"

#include <olectl.h>

#include <string>
#include <vector>

using velm::com::ComPtr;
using velm::com::PropertyFrame;

namespace {

// {2A2B2C2D-0001-4000-8000-00000000AA01} and ...AA02
DEFINE_GUID(CLSID_PageA, 0x2A2B2C2D, 0x0001, 0x4000, 0x80, 0, 0, 0, 0, 0, 0xAA, 0x01);
DEFINE_GUID(CLSID_PageB, 0x2A2B2C2D, 0x0001, 0x4000, 0x80, 0, 0, 0, 0, 0, 0xAA, 0x02);

// Global because pages are created through class factories and the tests hold no pointer to them
// beforehand. The fixture empties it before each test.
std::vector<std::string> g_calls; // every page call, in order, as "A:Activate"

// A page that records the calls it gets, so the tests can compare the whole conversation between
// frame and page. Its letter tells the two pages apart in the shared log and picks the title.
class Page final : public velm::com::Object<IPropertyPage> {
public:
    explicit Page(char name) : name_(name) {}

    // Works only between SetPageSite(site) and SetPageSite(null), since it calls through site_.
    // The flag is set before the notification, so a site that asks IsPageDirty from inside it gets
    // the new answer.
    void mark_dirty() {
        dirty_ = true;
        site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
    ULONG objects() const { return objects_; }

    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
        log(site ? "SetPageSite" : "SetPageSite(null)");
        // Keeps the site until the frame passes null; that final call breaks the cycle a page and
        // its site would form by holding each other.
        site_ = ComPtr<IPropertyPageSite>::share(site);
        return S_OK;
    }
    STDMETHODIMP Activate(HWND, LPCRECT, BOOL modal) override {
        log(modal ? "Activate" : "Activate(modeless)");
        return S_OK;
    }
    STDMETHODIMP Deactivate() override { return log("Deactivate"), S_OK; }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
        const std::u16string title = name_ == 'A' ? u"First" : u"Second";
        // The title is task memory that passes to the caller. Two bytes per character plus the
        // terminator makes 12 bytes for "First".
        info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc((title.size() + 1) * 2));
        std::copy(title.c_str(), title.c_str() + title.size() + 1, info->pszTitle);
        info->size = SIZE{200, 100};
        return S_OK;
    }
    // Only the count is kept, not the pointers, which is enough to tell a hand-over (1) from a
    // release (0).
    STDMETHODIMP SetObjects(ULONG count, IUnknown**) override {
        objects_ = count;
        log("SetObjects(" + std::to_string(count) + ")");
        return S_OK;
    }
    STDMETHODIMP Show(UINT) override { return S_OK; }
    STDMETHODIMP Move(LPCRECT) override { return S_OK; }
    STDMETHODIMP IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override {
        log("Apply");
        // Clearing the flag is what makes a second apply skip this page.
        dirty_ = false;
        return S_OK;
    }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IPropertyPage ? static_cast<IPropertyPage*>(this) : nullptr;
    }
    // Only site, object, activation and apply calls are logged. GetPageInfo, IsPageDirty, Show and
    // Move stay out, so the expected lists do not depend on how often a frame asks for them.
    void log(const std::string& call) { g_calls.push_back(std::string(1, name_) + ":" + call); }

    char name_;
    bool dirty_ = false;
    ULONG objects_ = 0;
    ComPtr<IPropertyPageSite> site_;
};

class PageFactory final : public velm::com::Object<IClassFactory> {
public:
    explicit PageFactory(char name) : name_(name) {}
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        ComPtr<Page> page(new Page(name_));
        // QueryInterface gives the caller its own reference and the local one goes on return. If
        // the interface is not supported, the page is destroyed here.
        return page->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
    char name_;
};

class PropertyFrames : public ComTest {
protected:
    // The base set-up comes first because it initialises COM, which registering the class objects
    // needs.
    void SetUp() override {
        ComTest::SetUp();
        g_calls.clear();
        for (auto [clsid, name] : {std::pair{CLSID_PageA, 'A'}, std::pair{CLSID_PageB, 'B'}}) {
            ComPtr<PageFactory> factory(new PageFactory(name));
            DWORD cookie;
            // The registration keeps its own reference to the factory, so the local pointer may go
            // at the end of each round. The cookie is what takes the registration back later.
            ASSERT_EQ(CoRegisterClassObject(clsid, factory.get(), CLSCTX_INPROC_SERVER,
                                            REGCLS_MULTIPLEUSE, &cookie),
                      S_OK);
            cookies_.push_back(cookie);
        }
    }
    // Runs in the reverse order of the set-up: the host is process-wide and must not reach the
    // next test, and the classes are revoked while COM is still initialised.
    void TearDown() override {
        velm::com::set_property_frame_host({});
        for (DWORD cookie : cookies_)
            CoRevokeClassObject(cookie);
        ComTest::TearDown();
    }

    // Opens a frame on one object and the given pages. The vector is taken by value because the
    // call wants a non-const array of class ids.
    HRESULT show(std::vector<CLSID> pages) {
        IUnknown* objects[] = {object_.get()};
        return OleCreatePropertyFrame(nullptr, 30, 30, u"Properties", 1, objects,
                                      ULONG(pages.size()), pages.data(), 0, 0, nullptr);
    }

    // detach gives up the bag's reference without releasing it, and the new pointer takes it over,
    // so the count stays right.
    ComPtr<IUnknown> object_{velm::com::make_property_bag().detach()};
    std::vector<DWORD> cookies_;
};

TEST_F(PropertyFrames, HostDrivesPagesAndApplyReachesOnlyDirtyOnes) {
    // The host runs inside show(), so its expectations are checked while the frame and its pages
    // are alive. A failed ASSERT in here leaves only the lambda, not the test.
    velm::com::set_property_frame_host([](PropertyFrame& frame) {
        EXPECT_EQ(frame.caption(), u"Properties");
        EXPECT_EQ(frame.position().x, 30);
        ASSERT_EQ(frame.page_count(), 2u);
        EXPECT_EQ(std::u16string(frame.page_info(1).pszTitle), u"Second");
        EXPECT_EQ(frame.activate(0, nullptr, RECT{0, 0, 200, 100}), S_OK);
        EXPECT_EQ(frame.activate(1, nullptr, RECT{0, 0, 200, 100}), S_OK);
        // The cast holds because every page in this frame comes from PageFactory, which creates
        // nothing but Page.
        static_cast<Page*>(frame.page(1))->mark_dirty();
        EXPECT_TRUE(frame.page_marked_dirty(1));
        EXPECT_FALSE(frame.page_marked_dirty(0));
        EXPECT_EQ(static_cast<Page*>(frame.page(0))->objects(), 1u);
        EXPECT_EQ(frame.apply(), S_OK);
        EXPECT_FALSE(frame.page_marked_dirty(1));
        EXPECT_EQ(frame.apply(), S_OK); // nothing dirty any more
    });
    ASSERT_EQ(show({CLSID_PageA, CLSID_PageB}), S_OK);
    // The order is part of the contract: each page gets its site before its objects, A is
    // deactivated before B is activated, and release runs page by page with the objects first.
    // "B:Apply" appears once though apply ran twice, and A, never dirty, gets none.
    const std::vector<std::string> expected = {
        "A:SetPageSite",      "A:SetObjects(1)", "B:SetPageSite",       "B:SetObjects(1)",
        "A:Activate",         "A:Deactivate",    "B:Activate",          "B:Apply",
        "B:Deactivate",       "A:SetObjects(0)", "A:SetPageSite(null)", "B:SetObjects(0)",
        "B:SetPageSite(null)"};
    EXPECT_EQ(g_calls, expected);
}

// No host is set here, so the runtime's own runs. Cancelling shows as the absence of any Apply
// between Activate and Deactivate.
TEST_F(PropertyFrames, DefaultHostShowsTheFirstPageAndCancels) {
    ASSERT_EQ(show({CLSID_PageA}), S_OK);
    const std::vector<std::string> expected = {"A:SetPageSite",   "A:SetObjects(1)",
                                               "A:Activate",      "A:Deactivate",
                                               "A:SetObjects(0)", "A:SetPageSite(null)"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(PropertyFrames, AnUncreatablePageFailsTheFrame) {
    bool ran = false;
    // Capturing by reference works because the host could only be called during show(), while ran
    // is still in scope.
    velm::com::set_property_frame_host([&](PropertyFrame&) { ran = true; });
    // B fails after A has been made and given its site, which is the case where a frame has
    // something to undo. The base fixture clears the forced failure afterwards.
    velm::com::test::fail_creation(CLSID_PageB, E_OUTOFMEMORY);
    // The page's own error comes back unchanged, not a general one.
    EXPECT_EQ(show({CLSID_PageA, CLSID_PageB}), E_OUTOFMEMORY);
    EXPECT_FALSE(ran);
    EXPECT_EQ(g_calls.back(), "A:SetPageSite(null)"); // the page made before is let go
}

} // namespace
