// The media layer's classes in a process that links only the COM runtime, as a Windows client
// links only ole32: the runtime finds them in the system's module, loaded at the first request.
#include <dshow.h>

#include "velm/com/ptr.h"
#include "velm/win32/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using velm::com::ComPtr;

// Asks CoCreateInstance for the device enumerator, the filter graph and the capture graph builder,
// and puts each to some use to show that the classes work beyond being created. The fixture gives
// the process its own home directory, named after the process id, and resets the registry store
// before COM starts and after it ends. The test's ComPtr locals are released when its body
// returns, before TearDown calls CoUninitialize.
class SystemClasses : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("velm_system_classes_" + std::to_string(getpid()));
        std::filesystem::create_directories(home_);
        setenv("VELMORA_HOME", home_.c_str(), 1);
        velm::win32::registry::reset_store();
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        velm::win32::registry::reset_store();
        unsetenv("VELMORA_HOME");
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path home_;
};

TEST_F(SystemClasses, AreCreatedInAProcessThatDoesNotLinkTheMediaLayer) {
    // Must come before the first class request, which loads the module for the rest of the
    // process. A test that ran earlier and created a media class would break this check.
    EXPECT_EQ(GetModuleHandleW(u"libvelmdshow.so"), nullptr);
    ComPtr<ICreateDevEnum> devices;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICreateDevEnum, devices.put_void()),
              S_OK);
    EXPECT_NE(GetModuleHandleW(u"libvelmdshow.so"), nullptr);
    ComPtr<IEnumMoniker> compressors;
    // An empty category answers S_FALSE with no enumerator, so S_OK also promises that there is a
    // first compressor to fetch.
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, compressors.put(), 0),
              S_OK);
    IMoniker* first = nullptr;
    ASSERT_EQ(compressors->Next(1, &first, nullptr), S_OK);
    // Next hands over a counted reference, and first is a raw pointer.
    first->Release();

    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.put_void()),
              S_OK);
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICaptureGraphBuilder2, builder.put_void()),
              S_OK);
    // The builder puts the mux and the file writer into this graph, so it is set before
    // SetOutputFileName.
    ASSERT_EQ(builder->SetFiltergraph(graph.get()), S_OK);
    ComPtr<IBaseFilter> mux;
    ComPtr<IFileSinkFilter> sink;
    EXPECT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, (home_ / "out.avi").u16string().c_str(),
                                         mux.put(), sink.put()),
              S_OK);

    // A class nobody serves stays unregistered.
    const CLSID unknown = {0x0BADC0DE, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    ComPtr<IUnknown> none;
    EXPECT_EQ(
        CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, none.put_void()),
        REGDB_E_CLASSNOTREG);
}

} // namespace
