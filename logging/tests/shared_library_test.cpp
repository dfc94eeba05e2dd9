// The deliverable's exports: libTalLog.so offers the nine functions and nothing of its insides;
// a module that compiles the log service in exports none of it.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

const char* const kExports[] = {
    "TLCreateOwnLog",         "TLInitOwnLogW",        "TLSetOwnLogSeverityThreshold",
    "TLIsOwnLogRecordNeeded", "TLOwnLogOutput",       "TLGetErrorStrW",
    "TLGetTimeStr",           "TLDestroyInternalStr", "TLCloseOwnLog",
};

struct Library {
    explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    void* handle;
};

TEST(SharedLibrary, ExportsTheNineFunctions) {
    Library library(TALLOG_LIBRARY);
    ASSERT_NE(library.handle, nullptr) << dlerror();
    for (const char* name : kExports)
        EXPECT_NE(dlsym(library.handle, name), nullptr) << name;
    EXPECT_EQ(dlsym(library.handle, "_ZN6tallog11EngineTable8InstanceEv"), nullptr);
}

TEST(SharedLibrary, CompiledInCopyStaysPrivate) {
    Library module(TALLOG_PROBE_MODULE);
    ASSERT_NE(module.handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(module.handle, "tallog_probe_create"), nullptr);
    for (const char* name : kExports)
        EXPECT_EQ(dlsym(module.handle, name), nullptr) << name;
}

} // namespace
