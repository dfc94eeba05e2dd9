// A program that ends with its logs still open, as one whose owners never closed them: the log
// service closes them at exit. It loads the service at run time, after its own static objects
// were made, so that the service's exit work runs first and a record written by this program's
// last destructor comes after it; that record must be dropped.
// Usage: tallog_exit_probe <libTalLog.so> <log directory>. Exit code 0 when the late calls were
// refused.
#include "TalLog.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace {

constexpr DWORD kOwnLog = 0x50524F42;

struct Service {
    decltype(&TLCreateOwnLog) create = nullptr;
    decltype(&TLInitOwnLogW) init = nullptr;
    decltype(&TLOwnLogOutput) output = nullptr;
    decltype(&TLGetTimeStr) time = nullptr;
    decltype(&TLDestroyInternalStr) destroy = nullptr;

    bool Load(const char* path) {
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        create = reinterpret_cast<decltype(create)>(dlsym(library, "TLCreateOwnLog"));
        init = reinterpret_cast<decltype(init)>(dlsym(library, "TLInitOwnLogW"));
        output = reinterpret_cast<decltype(output)>(dlsym(library, "TLOwnLogOutput"));
        time = reinterpret_cast<decltype(time)>(dlsym(library, "TLGetTimeStr"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(library, "TLDestroyInternalStr"));
        return create && init && output && time && destroy;
    }

    int Write(DWORD handle, const WCHAR* message) const {
        TLOwnLogRecord record{};
        record.dwSeverity = TL_SEVERITY_NOTICE;
        record.dwCode = 0;
        record.lpszMessage = message;
        char* text = time(&record);
        record.lpszTime = text;
        const int result = output(handle, &record);
        destroy(&text, nullptr);
        return result;
    }
};

Service g_service;
std::u16string g_directory;

// Made before the service is loaded, so destroyed after the service ended.
struct LateRecord {
    ~LateRecord() {
        if (!g_service.output)
            return;
        const bool refused = g_service.Write(kOwnLog, u"after exit") == -1 &&
                             g_service.Write(0, u"after exit") == -1 &&
                             g_service.create(kOwnLog + 1) == -1 &&
                             g_service.init(0, u"late", g_directory.c_str(), 0, 0, 0, 1, 0) == -1;
        _exit(refused ? 0 : 3);
    }
} g_lateRecord;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !g_service.Load(argv[1]))
        return 2;
    const std::string directory = argv[2];
    g_directory.assign(directory.begin(), directory.end());
    if (g_service.create(kOwnLog) != 0 ||
        g_service.init(kOwnLog, u"own", g_directory.c_str(), 0, 0, 0, 1, 0) != 0 ||
        g_service.init(0, u"default", g_directory.c_str(), 0, 0, 0, 1, 0) != 0)
        return 2;
    if (g_service.Write(kOwnLog, u"before exit") != 0 || g_service.Write(0, u"before exit") != 0)
        return 2;
    return 0;
}
