// A DirectShow client linked as a Windows one is: the COM runtime and its own class and interface
// ids from the headers, not the media layer's library. It lists the compressors through the
// system device enumerator and builds an AVI output with the capture graph builder in a filter
// graph. Usage: dshow_client <file.avi>
// Exit code 0 when every class was created and both categories list their compressors.
#include <dshow.h>

#include <cstdio>
#include <string>

namespace {

int fail(const char* step, HRESULT hr) {
    std::fprintf(stderr, "dshow_client: %s failed (0x%08X)\n", step, unsigned(hr));
    return 1;
}

std::string narrow(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// Releases an interface pointer at scope end.
template <class T> struct Held {
    T* p = nullptr;
    ~Held() {
        if (p)
            p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
};

// The friendly names of a category's devices, one a line; the count of them.
int list_category(ICreateDevEnum* devices, REFCLSID category, const char* title) {
    Held<IEnumMoniker> list;
    if (devices->CreateClassEnumerator(category, &list.p, 0) != S_OK)
        return 0;
    std::printf("%s:\n", title);
    int count = 0;
    for (IMoniker* moniker = nullptr; list.p->Next(1, &moniker, nullptr) == S_OK; ++count) {
        Held<IMoniker> held{moniker};
        Held<IPropertyBag> bag;
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out())) &&
            SUCCEEDED(bag.p->Read(u"FriendlyName", &name, nullptr)))
            std::printf("  %s\n", narrow(name.bstrVal).c_str());
        VariantClear(&name);
    }
    return count;
}

int run(const WCHAR* file) {
    Held<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, devices.out());
    if (FAILED(hr))
        return fail("CoCreateInstance(CLSID_SystemDeviceEnum)", hr);
    if (list_category(devices.p, CLSID_VideoCompressorCategory, "video compressors") == 0)
        return fail("listing the video compressors", E_FAIL);
    if (list_category(devices.p, CLSID_AudioCompressorCategory, "audio compressors") == 0)
        return fail("listing the audio compressors", E_FAIL);

    Held<IGraphBuilder> graph;
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          graph.out());
    if (FAILED(hr))
        return fail("CoCreateInstance(CLSID_FilterGraph)", hr);
    Held<ICaptureGraphBuilder2> builder;
    hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                          IID_ICaptureGraphBuilder2, builder.out());
    if (FAILED(hr))
        return fail("CoCreateInstance(CLSID_CaptureGraphBuilder2)", hr);
    if (FAILED(hr = builder.p->SetFiltergraph(graph.p)))
        return fail("SetFiltergraph", hr);
    Held<IBaseFilter> mux;
    Held<IFileSinkFilter> sink;
    if (FAILED(hr = builder.p->SetOutputFileName(&MEDIASUBTYPE_Avi, file, &mux.p, &sink.p)))
        return fail("SetOutputFileName", hr);

    // The output is the AVI multiplexer feeding a file writer that writes the file named.
    Held<IEnumFilters> filters;
    if (FAILED(hr = graph.p->EnumFilters(&filters.p)))
        return fail("EnumFilters", hr);
    int count = 0;
    for (IBaseFilter* filter = nullptr; filters.p->Next(1, &filter, nullptr) == S_OK; ++count)
        filter->Release();
    LPOLESTR written = nullptr;
    if (FAILED(hr = sink.p->GetCurFile(&written, nullptr)))
        return fail("GetCurFile", hr);
    const bool same = written && std::u16string(written) == file;
    CoTaskMemFree(written);
    if (count != 2 || !same)
        return fail("the AVI output (a multiplexer and a file writer for the file)", E_FAIL);
    std::printf("AVI output: %d filters writing %s\n", count, narrow(file).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dshow_client <file.avi>\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::u16string file(path.begin(), path.end());
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr))
        return fail("CoInitializeEx", hr);
    const int result = run(file.c_str());
    CoUninitialize();
    return result;
}
