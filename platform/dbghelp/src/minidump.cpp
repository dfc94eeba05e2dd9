// MiniDumpWriteDump for the calling process: an MDMP file with system information, the
// exception and the faulting thread's registers, the thread list and the module list. It is laid
// out in a fixed buffer with plain system calls (no allocation) and written with one WriteFile.
#include "dump_buffer.h"

#include <dbghelp.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velm::dbghelp {
namespace {

// Stored in little-endian order, the value becomes the bytes 4D 44 4D 50.
constexpr uint32_t kSignature = 0x504D444D; // "MDMP"
constexpr uint32_t kVersion = 0xA793;
enum StreamType : uint32_t { ThreadList = 3, ModuleList = 4, Exception = 6, SystemInfo = 7 };

#pragma pack(push, 4)
// Rva is an offset from the start of the dump, which equals the offset in the buffer. The packing
// in force here keeps the records at their file sizes: Module would grow from 108 to 112 bytes
// under natural alignment.
struct LocationDescriptor {
    uint32_t DataSize;
    uint32_t Rva;
};
struct Header {
    uint32_t Signature, Version, NumberOfStreams, StreamDirectoryRva, CheckSum, TimeDateStamp;
    uint64_t Flags;
};
struct Directory {
    uint32_t StreamType;
    LocationDescriptor Location;
};
struct SystemInfoRecord {
    uint16_t ProcessorArchitecture, ProcessorLevel, ProcessorRevision;
    uint8_t NumberOfProcessors, ProductType;
    uint32_t MajorVersion, MinorVersion, BuildNumber, PlatformId, CSDVersionRva;
    uint16_t SuiteMask, Reserved2;
    uint32_t Cpu[6];
};
struct ExceptionStream {
    uint32_t ThreadId, Alignment;
    uint32_t ExceptionCode, ExceptionFlags;
    uint64_t ExceptionRecord, ExceptionAddress;
    uint32_t NumberParameters, UnusedAlignment;
    uint64_t ExceptionInformation[15];
    LocationDescriptor ThreadContext;
};
struct Thread {
    uint32_t ThreadId, SuspendCount, PriorityClass, Priority;
    uint64_t Teb;
    uint64_t StackStart;
    LocationDescriptor StackMemory;
    LocationDescriptor ThreadContext;
};
struct Module {
    uint64_t BaseOfImage;
    uint32_t SizeOfImage, CheckSum, TimeDateStamp, ModuleNameRva;
    uint32_t VersionInfo[13];
    LocationDescriptor CvRecord, MiscRecord;
    uint64_t Reserved0, Reserved1;
};
#pragma pack(pop)
// The records are copied to the file byte for byte, so a changed field or packing must stop the
// build rather than shift the layout.
static_assert(sizeof(SystemInfoRecord) == 56 && sizeof(ExceptionStream) == 168 &&
              sizeof(Thread) == 48 && sizeof(Module) == 108);

// The lines of /proc/self/maps, read once into a fixed buffer.
char g_maps[512 * 1024];
// Static rather than on the stack, which may be short of room in a failing process.
uint32_t g_threads[4096];

// Reads in a loop because one read may return only part of a /proc file. One byte is kept for the
// terminating null, so capacity must be at least 1. A read error ends the loop and keeps what has
// arrived; a failed open returns 0 and leaves the buffer untouched.
size_t ReadFileFully(const char* path, char* out, size_t capacity) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t size = 0;
    while (size < capacity - 1) {
        const ssize_t n = read(fd, out + size, capacity - 1 - size);
        if (n <= 0)
            break;
        size += size_t(n);
    }
    close(fd);
    out[size] = 0;
    return size;
}

// Collects the thread ids from the numeric names in /proc/self/task. It calls getdents64 directly
// because opendir would allocate. Ids beyond the size of g_threads are dropped.
size_t ListThreads() {
    const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t count = 0;
    alignas(8) char entries[8192];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, entries, sizeof(entries));
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            // Records vary in length, and the step is taken before the name is examined so that
            // skipping "." and ".." still moves forward.
            at += entry->d_reclen;
            uint32_t tid = 0;
            const char* name = entry->d_name;
            if (*name < '0' || *name > '9')
                continue;
            for (; *name >= '0' && *name <= '9'; ++name)
                tid = tid * 10 + uint32_t(*name - '0');
            if (count < std::size(g_threads))
                g_threads[count++] = tid;
        }
    }
    close(fd);
    return count;
}

// Reads lower-case hex digits and leaves p on the first other character. For "1a-" it returns 1 *
// 16 + 10 = 26 with p on the dash; with no digits it returns 0 and p stays put.
uint64_t ParseHex(const char*& p) {
    uint64_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + uint64_t(c - 'a' + 10);
        else
            return value;
    }
}

void WriteSystemInfo(DumpBuffer& out, Directory& dir) {
    SystemInfoRecord info{};
    info.ProcessorArchitecture = 9; // AMD64
    info.ProcessorLevel = 6;
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // The field has eight bits, so a failed query or a count above 255 is reported as 1.
    info.NumberOfProcessors = uint8_t(cpus > 0 && cpus < 256 ? cpus : 1);
    info.ProductType = 1; // workstation
    info.MajorVersion = 10;
    info.BuildNumber = 19045;
    info.PlatformId = 2; // NT
    out.align(4);
    // The record's place is reserved first because it holds the offset of a string that is written
    // after it; patch then stores the completed record.
    const uint32_t at = out.reserve(sizeof(info));
    info.CSDVersionRva = out.append_string("", 0);
    out.patch(at, &info, sizeof(info));
    dir = {SystemInfo, {sizeof(info), at}};
}

// Returns where the registers were placed, or an empty location when there are none. The offset is
// taken after aligning, so it points at the context and not at the padding.
LocationDescriptor WriteContext(DumpBuffer& out, const CONTEXT* context) {
    if (!context)
        return {0, 0};
    out.align(16);
    const uint32_t at = out.size();
    out.append(context, sizeof(CONTEXT));
    return {sizeof(CONTEXT), at};
}

// The caller must have checked that ExceptionPointers is not null; the record and the context
// behind it may each be null.
void WriteException(DumpBuffer& out, Directory& dir, const MINIDUMP_EXCEPTION_INFORMATION& info) {
    ExceptionStream stream{};
    stream.ThreadId = info.ThreadId;
    const EXCEPTION_RECORD* record = info.ExceptionPointers->ExceptionRecord;
    if (record) {
        stream.ExceptionCode = record->ExceptionCode;
        stream.ExceptionFlags = record->ExceptionFlags;
        stream.ExceptionAddress = reinterpret_cast<uint64_t>(record->ExceptionAddress);
        // Limits the count to the 15 slots of the array, which also bounds the copy loop below.
        stream.NumberParameters = std::min<uint32_t>(record->NumberParameters, 15);
        for (uint32_t i = 0; i < stream.NumberParameters; ++i)
            stream.ExceptionInformation[i] = record->ExceptionInformation[i];
    }
    // Written ahead of the stream record, which has to contain the location of the context.
    stream.ThreadContext = WriteContext(out, info.ExceptionPointers->ContextRecord);
    out.align(4);
    const uint32_t at = out.size();
    out.append(&stream, sizeof(stream));
    dir = {Exception, {sizeof(stream), at}};
}

void WriteThreads(DumpBuffer& out, Directory& dir, const MINIDUMP_EXCEPTION_INFORMATION* info) {
    const size_t count = ListThreads();
    LocationDescriptor faulting{0, 0};
    // The context goes out before the list begins, since the count and the thread records must
    // follow one another without a gap.
    if (info && info->ExceptionPointers)
        faulting = WriteContext(out, info->ExceptionPointers->ContextRecord);
    out.align(4);
    const uint32_t at = out.size();
    const uint32_t n = uint32_t(count);
    out.append(&n, 4);
    for (size_t i = 0; i < count; ++i) {
        Thread thread{};
        thread.ThreadId = g_threads[i];
        // Only the thread named in the exception information gets registers; the others keep an
        // empty context location.
        if (info && g_threads[i] == info->ThreadId)
            thread.ThreadContext = faulting;
        out.append(&thread, sizeof(thread));
    }
    // The size covers the four-byte count and the records: three threads give 4 + 3 * 48 = 148
    // bytes.
    dir = {ThreadList, {uint32_t(4 + count * sizeof(Thread)), at}};
}

// One module per file mapped from offset 0, up to the end of its last adjacent mapping.
void WriteModules(DumpBuffer& out, Directory& dir) {
    // These tables are static to spare the stack. The names point into g_maps and are not
    // null-terminated, so their lengths are kept beside them and g_maps must stay unchanged until
    // the strings are appended.
    static Module modules[1024];
    static const char* names[1024];
    static size_t lengths[1024];
    size_t count = 0;
    ReadFileFully("/proc/self/maps", g_maps, sizeof(g_maps));
    for (const char* line = g_maps; *line;) {
        // The last line may lack a newline; it then ends at the terminating null, and the step at
        // the bottom of the loop stops there.
        const char* end = strchr(line, '\n');
        if (!end)
            end = line + strlen(line);
        const char* p = line;
        const uint64_t start = ParseHex(p);
        ++p;
        const uint64_t stop = ParseHex(p);
        for (int field = 0; field < 2 && p < end; ++field)
            p = static_cast<const char*>(memchr(p + 1, ' ', size_t(end - p - 1)));
        uint64_t offset = 0;
        if (p && p < end) {
            ++p;
            offset = ParseHex(p);
        }
        // The path starts at the first slash, so anonymous mappings and entries such as [heap]
        // give none and are skipped.
        const char* path = p ? static_cast<const char*>(memchr(p, '/', size_t(end - p))) : nullptr;
        if (path) {
            const size_t length = size_t(end - path);
            // Comparing with the latest module is enough to join neighbouring mappings of one
            // file, because the kernel lists mappings in address order.
            const bool same = count > 0 && lengths[count - 1] == length &&
                              memcmp(names[count - 1], path, length) == 0;
            if (same) {
                // The size is measured from the module's base: mappings 0x1000-0x3000 and
                // 0x3000-0x5000 of one file give 0x4000. A gap between two such mappings is
                // counted in.
                modules[count - 1].SizeOfImage = uint32_t(stop - modules[count - 1].BaseOfImage);
            } else if (offset == 0 && count < std::size(modules)) {
                modules[count] = Module{};
                modules[count].BaseOfImage = start;
                modules[count].SizeOfImage = uint32_t(stop - start);
                names[count] = path;
                lengths[count] = length;
                ++count;
            }
        }
        line = *end ? end + 1 : end;
    }
    // The names are appended first because each module record needs the offset of its name, and
    // the records must then lie together behind their count.
    for (size_t i = 0; i < count; ++i)
        modules[i].ModuleNameRva = out.append_string(names[i], lengths[i]);
    out.align(4);
    const uint32_t at = out.size();
    const uint32_t n = uint32_t(count);
    out.append(&n, 4);
    out.append(modules, count * sizeof(Module));
    dir = {ModuleList, {uint32_t(4 + count * sizeof(Module)), at}};
}

} // namespace
} // namespace velm::dbghelp

BOOL WINAPI MiniDumpWriteDump(HANDLE, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE,
                              PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam, PVOID, PVOID) {
    using namespace velm::dbghelp;
    // Only the calling process can be dumped, since threads and modules are read from /proc/self.
    // The process handle itself is not looked at.
    if (ProcessId != DWORD(getpid()) || !hFile || hFile == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The buffer and the tables behind it are shared by all calls, so two dumps must not run at
    // the same time.
    static DumpBuffer out;
    out.clear();
    Directory dirs[4]{};
    uint32_t streams = 0;
    // Reserved right after the clear, so the header lands at offset 0 and the directory at 32.
    // Four entries of 12 bytes follow, and the first stream starts at 80.
    const uint32_t header_at = out.reserve(sizeof(Header));
    const uint32_t dirs_at = out.reserve(sizeof(dirs));
    WriteSystemInfo(out, dirs[streams++]);
    // Without exception pointers this stream is left out and the directory has three used entries;
    // the fourth stays zero and the stream count in the header excludes it.
    if (ExceptionParam && ExceptionParam->ExceptionPointers)
        WriteException(out, dirs[streams++], *ExceptionParam);
    WriteThreads(out, dirs[streams++], ExceptionParam);
    WriteModules(out, dirs[streams++]);
    // Filled in last, when the number of streams and their locations are known.
    Header header{kSignature, kVersion, streams, dirs_at, 0, uint32_t(time(nullptr)), 0};
    out.patch(header_at, &header, sizeof(header));
    out.patch(dirs_at, dirs, sizeof(Directory) * streams);
    DWORD written = 0;
    // A short write counts as failure even if WriteFile itself reports success.
    return WriteFile(hFile, out.data(), out.size(), &written, nullptr) && written == out.size();
}
