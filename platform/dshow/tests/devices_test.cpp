// The device enumerator, the filter mapper and the capture graph builder.
#include "filters.h"
#include "velm/com/ptr.h"
#include "velm/dshow/devices.h"
#include "velm/win32/registry.h"
#include "velm/testsupport/testsupport.h"

#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using velm::com::ComPtr;

// Tests the system device enumerator, the filter mapper and the capture graph builder with small
// test filters. The fixture registers a class factory for the sink, so that monikers can create it
// by class id, and obtains the enumerator and mapper the tests share. A filter registered through
// the mapper must show up in the enumerator and in the registry, and scripted entries must stand
// in for a category until cleared. The last test looks up pins under various conditions and then
// connects a source to a sink.
CFactoryTemplate g_Templates[] = {{u"Test source", &CLSID_TestSource, nullptr, nullptr, nullptr}};
int g_cTemplates = 1;

namespace {

// Makes a new sink for each CreateInstance.
class SinkFactory final : public velm::com::Object<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        HRESULT hr = S_OK;
        auto* sink = new TestSink(&hr);
        // A new base-class object starts with a count of zero, so this reference keeps it alive
        // during the query. After the release a successful query leaves just the caller's
        // reference, while a failed one destroys the sink.
        sink->NonDelegatingAddRef();
        hr = sink->NonDelegatingQueryInterface(riid, ppv);
        sink->NonDelegatingRelease();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    // Answers only for the interface this class adds; null means that the id is not supported
    // here.
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

// {5D0C6C71-3A0B-4F6E-9E1B-2C4D6E8FA010}
DEFINE_GUID(CLSID_TestSink, 0x5D0C6C71, 0x3A0B, 0x4F6E, 0x9E, 0x1B, 0x2C, 0x4D, 0x6E, 0x8F, 0xA0,
            0x10);

class Devices : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        // The local reference ends with SetUp; from then on the class registration keeps the
        // factory alive until it is revoked.
        ComPtr<SinkFactory> factory(new SinkFactory);
        CoRegisterClassObject(CLSID_TestSink, factory.get(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &cookie_);
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                         devices_.put_void());
        CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                         mapper_.put_void());
        // The results of the calls above are not looked at, but a failed creation leaves its
        // pointer null and stops the test here.
        ASSERT_TRUE(devices_ && mapper_);
    }
    void TearDown() override {
        // Scripted entries can hold callbacks into a test's locals, so they go first. The
        // interfaces are then released by hand, because the members would otherwise outlive
        // CoUninitialize.
        velm::dshow::test::clear_category_entries();
        devices_.reset();
        mapper_.reset();
        CoRevokeClassObject(cookie_);
        CoUninitialize();
    }

    // An empty category is reported as S_FALSE with no enumerator, so callers that expect an empty
    // list pass S_FALSE, and the loop below tests e before using it.
    std::vector<ComPtr<IMoniker>> list(REFCLSID category, HRESULT expected = S_OK) {
        ComPtr<IEnumMoniker> e;
        EXPECT_EQ(devices_->CreateClassEnumerator(category, e.put(), 0), expected);
        std::vector<ComPtr<IMoniker>> out;
        IMoniker* m = nullptr;
        while (e && e->Next(1, &m, nullptr) == S_OK)
            out.emplace_back(m);
        return out;
    }

    static HRESULT friendly_name(IMoniker* m, std::u16string* name) {
        ComPtr<IPropertyBag> bag;
        HRESULT hr = m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.put_void());
        if (FAILED(hr))
            return hr;
        VARIANT v;
        VariantInit(&v);
        // The preset type asks the property bag for a string.
        v.vt = VT_BSTR;
        v.bstrVal = nullptr; // a failed Read leaves nothing for VariantClear to free
        hr = bag->Read(u"FriendlyName", &v, nullptr);
        // The name is copied before VariantClear frees the string it came from.
        if (SUCCEEDED(hr))
            *name = v.bstrVal;
        VariantClear(&v);
        return hr;
    }

    velm::testsupport::TempHome home_{"dshow"};
    DWORD cookie_ = 0;
    ComPtr<ICreateDevEnum> devices_;
    ComPtr<IFilterMapper2> mapper_;
};

TEST_F(Devices, RegisteredFiltersAreListedAndBindAFreshFilterEachTime) {
    // Checks the starting point, so that the single entry found later can only come from this
    // test's registration.
    EXPECT_TRUE(list(CLSID_VideoInputDeviceCategory, S_FALSE).empty());

    const REGPINTYPES types[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}};
    const REGFILTERPINS2 pin = {REG_PINFLAG_B_OUTPUT, 1, 1, types, 0, nullptr,
                                &PIN_CATEGORY_CAPTURE};
    REGFILTER2 rf{};
    // Version 2 selects the REGFILTERPINS2 members of the union, which cPins2 and rgPins2 belong
    // to.
    rf.dwVersion = 2;
    // This merit keeps a filter out of automatic graph building, but it must still be listed in
    // its category.
    rf.dwMerit = MERIT_DO_NOT_USE;
    rf.cPins2 = 1;
    rf.rgPins2 = &pin;
    ComPtr<IMoniker> returned;
    // No instance name is given, so the class id serves as one; that is why the registry path
    // below ends in it.
    ASSERT_EQ(mapper_->RegisterFilter(CLSID_TestSink, u"Test Sink", returned.put(),
                                      &CLSID_VideoInputDeviceCategory, nullptr, &rf),
              S_OK);
    ASSERT_TRUE(returned);

    velm::win32::registry::KeyId key;
    ASSERT_EQ(velm::win32::registry::open_key(
                  u"HKCR\\CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\"
                  u"{5D0C6C71-3A0B-4F6E-9E1B-2C4D6E8FA010}",
                  &key),
              ERROR_SUCCESS);
    velm::win32::registry::Value data;
    ASSERT_EQ(velm::win32::registry::query_value(key, u"FilterData", &data), ERROR_SUCCESS);
    DWORD merit = 0;
    // FilterData starts with a 32-bit version, so the merit is at offset 4. Copying avoids reading
    // a DWORD through a byte pointer.
    std::memcpy(&merit, data.data.data() + 4, 4);
    EXPECT_EQ(merit, DWORD(MERIT_DO_NOT_USE));

    auto monikers = list(CLSID_VideoInputDeviceCategory);
    ASSERT_EQ(monikers.size(), 1u);
    std::u16string name;
    ASSERT_EQ(friendly_name(monikers[0].get(), &name), S_OK);
    EXPECT_EQ(name, u"Test Sink");
    ComPtr<IBaseFilter> a, b;
    ASSERT_EQ(monikers[0]->BindToObject(nullptr, nullptr, IID_IBaseFilter, a.put_void()), S_OK);
    ASSERT_EQ(monikers[0]->BindToObject(nullptr, nullptr, IID_IBaseFilter, b.put_void()), S_OK);
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(list(CLSID_AudioInputDeviceCategory, S_FALSE).empty());

    // The first removal succeeds and the repeat must fail, which shows that the entry is really
    // gone and not just hidden from the enumerator.
    EXPECT_EQ(mapper_->UnregisterFilter(&CLSID_VideoInputDeviceCategory, nullptr, CLSID_TestSink),
              S_OK);
    EXPECT_FALSE(SUCCEEDED(
        mapper_->UnregisterFilter(&CLSID_VideoInputDeviceCategory, nullptr, CLSID_TestSink)));
    EXPECT_TRUE(list(CLSID_VideoInputDeviceCategory, S_FALSE).empty());
}

TEST_F(Devices, TestEntriesReplaceTheCategory) {
    int bound = 0;
    // The first entry has neither a name nor a callback; it stands for a device whose properties
    // cannot be read. The second counts its binds in a local, so the entries must be cleared
    // before that goes out of scope.
    velm::dshow::test::set_category_entries(
        CLSID_LegacyAmFilterCategory,
        {{std::nullopt, nullptr}, {u"Scripted", [&](REFIID riid, void** ppv) {
                                       ++bound;
                                       return CoCreateInstance(CLSID_TestSink, nullptr,
                                                               CLSCTX_INPROC_SERVER, riid, ppv);
                                   }}});
    auto monikers = list(CLSID_LegacyAmFilterCategory);
    // An entry with an unreadable name is still listed, so code that walks a category has to cope
    // with a failed read.
    ASSERT_EQ(monikers.size(), 2u);
    std::u16string name;
    EXPECT_EQ(friendly_name(monikers[0].get(), &name), E_INVALIDARG); // unreadable
    ASSERT_EQ(friendly_name(monikers[1].get(), &name), S_OK);
    EXPECT_EQ(name, u"Scripted");
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(monikers[1]->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.put_void()),
              S_OK);
    // Exactly one call: listing the category and reading the name must not create the filter.
    EXPECT_EQ(bound, 1);
    velm::dshow::test::clear_category_entries();
    EXPECT_TRUE(list(CLSID_LegacyAmFilterCategory, S_FALSE).empty());
}

TEST_F(Devices, CaptureGraphBuilderFindsPinsAndRendersAStream) {
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICaptureGraphBuilder2, builder.put_void()),
              S_OK);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(builder->GetFiltergraph(graph.put()), S_OK); // made on demand
    // The builder already made its own graph, so a later attempt to set one is refused, even with
    // the same graph.
    EXPECT_EQ(builder->SetFiltergraph(graph.get()), E_UNEXPECTED);

    HRESULT hr = S_OK;
    auto* source = new TestSource(&hr);
    auto* sink = new TestSink(&hr);
    // Objects made with new start at a count of zero. These references keep both filters valid
    // after the graph lets go of them, and the releases at the end balance them.
    source->NonDelegatingAddRef();
    sink->NonDelegatingAddRef();
    graph->AddFilter(source, u"Source");
    graph->AddFilter(sink, u"Sink");

    ComPtr<IPin> pin;
    // The source offers no input pin, so the direction alone rules out a match.
    EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_INPUT, nullptr, nullptr,
                               FALSE, 0, pin.put()),
              E_FAIL);
    // TRUE restricts the search to unconnected pins and 0 asks for the first match, so this holds
    // only until the stream is rendered below.
    ASSERT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, nullptr,
                               &MEDIATYPE_Video, TRUE, 0, pin.put()),
              S_OK);
    EXPECT_EQ(pin.get(), static_cast<IPin*>(source->stream));
    EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, nullptr, nullptr,
                               TRUE, 1, pin.put()),
              E_FAIL); // one output only
    EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT,
                               &PIN_CATEGORY_CAPTURE, nullptr, TRUE, 0, pin.put()),
              E_FAIL); // the test pin names no category

    // With no category and no filter in between, the builder has to connect the source's video pin
    // straight to the given sink.
    ASSERT_EQ(builder->RenderStream(nullptr, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source),
                                    nullptr, sink),
              S_OK);
    EXPECT_TRUE(sink->pin.IsConnected());
    EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, nullptr, nullptr,
                               TRUE, 0, pin.put()),
              E_FAIL); // connected now

    // The filters leave the graph first, so it drops its references while the objects are still
    // held here.
    graph->RemoveFilter(source);
    graph->RemoveFilter(sink);
    source->Release();
    sink->Release();
}

} // namespace
