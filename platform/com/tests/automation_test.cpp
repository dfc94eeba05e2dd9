// BSTR, VARIANT, the memory property bag and the moniker enumerator.
#include "velm/com/collections.h"
#include "velm/com/object.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstring>

#include <gtest/gtest.h>

using velm::com::ComPtr;

namespace {

// Counts its references so that tests see what holds one.
class Probe final : public velm::com::Object<IMoniker> {
public:
    // Release returns the count left after it, so a paired AddRef and Release reads the count
    // without changing it.
    ULONG references() {
        AddRef();
        return Release();
    }
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR*) override { return E_NOTIMPL; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IMoniker ? static_cast<IMoniker*>(this) : nullptr;
    }
};

TEST(Bstr, KeepsLengthAndEmbeddedNuls) {
    // The array has no terminator and a nul in the middle, so a length found by scanning would be
    // wrong; only the count passed in can give 3.
    const OLECHAR text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    // The byte length is two per character and leaves out the terminator.
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[2], u'b');
    EXPECT_EQ(s[3], 0); // terminated
    SysFreeString(s);

    s = SysAllocStringLen(nullptr, 4); // room for four, zeroed
    EXPECT_EQ(SysStringLen(s), 4u);
    SysFreeString(s);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Variant, CopyOwnsStringsAndCountsReferences) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"name");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Different pointers show that the text was duplicated. That is why b can still be cleared
    // after a has freed its own string.
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"name");
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);

    ComPtr<Probe> probe(new Probe);
    a.vt = VT_UNKNOWN;
    a.punkVal = probe.get();
    // a needs a reference of its own, because VariantClear will release one; without this the
    // clear would take the one held by probe.
    probe->AddRef();
    ASSERT_EQ(VariantCopy(&b, &a), S_OK); // also frees b's string
    // One each for probe, a and b. Clearing both variants brings it back to 1.
    EXPECT_EQ(probe->references(), 3u);
    VariantClear(&a);
    VariantClear(&b);
    EXPECT_EQ(probe->references(), 1u);

    // A type that known_type rejects. The copy has to fail on the source's type, and the clear
    // must refuse as well.
    a.vt = 0x7FFF;
    EXPECT_EQ(VariantCopy(&b, &a), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&a), DISP_E_BADVARTYPE);
}

TEST(PropertyBag, ReadsWhatWasWrittenInItsType) {
    ComPtr<IPropertyBag> bag = velm::com::make_property_bag();
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"Camera");
    ASSERT_EQ(bag->Write(u"FriendlyName", &v), S_OK);
    // The writer's string is freed before the read, so the text read back can only come from a
    // copy the bag made.
    VariantClear(&v);

    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(bag->Read(u"FriendlyName", &out, nullptr), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(out.bstrVal), u"Camera");
    VariantClear(&out);

    // The type already in the variant acts as a request: asking for VT_I4 when the bag holds the
    // text "Camera" must fail. With VT_EMPTY, as above, the value comes back in its stored type.
    out.vt = VT_I4;
    EXPECT_EQ(bag->Read(u"FriendlyName", &out, nullptr), DISP_E_TYPEMISMATCH);
    // Drops the VT_I4 request, so the later read of 7 shows the type the bag stored and not one
    // asked for.
    VariantInit(&out);
    EXPECT_EQ(bag->Read(u"Missing", &out, nullptr), E_INVALIDARG);

    v.vt = VT_I4;
    v.lVal = 7;
    ASSERT_EQ(bag->Write(u"FriendlyName", &v), S_OK); // replaces
    ASSERT_EQ(bag->Read(u"FriendlyName", &out, nullptr), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 7);
}

TEST(EnumMoniker, WalksSkipsResetsAndClones) {
    std::vector<ComPtr<Probe>> probes{ComPtr<Probe>(new Probe), ComPtr<Probe>(new Probe),
                                      ComPtr<Probe>(new Probe)};
    std::vector<ComPtr<IMoniker>> list;
    for (auto& p : probes)
        list.push_back(ComPtr<IMoniker>::share(p.get()));
    // The list is moved in, so its references now belong to the enumerator and only probes still
    // holds the test's own.
    ComPtr<IEnumMoniker> e = velm::com::make_enum_moniker(std::move(list));

    IMoniker* got[3] = {};
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0], probes[0].get());
    // Each pointer handed out by Next carries a reference that the caller must release, as the
    // next two lines do.
    EXPECT_EQ(probes[0]->references(), 3u); // ours, the list's, the one handed out
    got[0]->Release();
    got[1]->Release();

    ComPtr<IEnumMoniker> clone;
    // Taken after two of three items, so the clone should next give probes[2] however far the
    // original moves on.
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    // Asking for two with one left delivers that one and returns S_FALSE, so a caller has to look
    // at fetched and not just at the result.
    ASSERT_EQ(e->Next(2, got, &fetched), S_FALSE); // one left
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0], probes[2].get());
    got[0]->Release();
    // The count pointer may be null when a single item is asked for.
    EXPECT_EQ(e->Next(1, got, nullptr), S_FALSE);

    ASSERT_EQ(clone->Next(1, got, nullptr), S_OK); // the clone kept its place
    EXPECT_EQ(got[0], probes[2].get());
    got[0]->Release();

    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping 4 of 3 items runs off the end and reports S_FALSE. The reset that follows is needed
    // before Skip(2) can land on the last item.
    EXPECT_EQ(e->Skip(4), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    ASSERT_EQ(e->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0], probes[2].get());
    got[0]->Release();
}

TEST(TaskMemory, ReallocKeepsContentsAndZeroFrees) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    // Four bytes take in the terminator, so the comparison after growing the block reads a
    // complete string.
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    // This call already frees the block, so p must not be freed again.
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr);
    CoTaskMemFree(nullptr);
}

} // namespace
