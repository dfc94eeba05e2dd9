// The deliverable: libTalLog.so exports the nine functions and nothing else, a module that
// compiles the log service in exports none of it, and logs that no owner closed are closed when
// the process ends.
#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names a shared object defines in its dynamic symbol table (what a program can link to).
std::set<std::string> DefinedDynamicSymbols(const char* path) {
    const std::string file = ReadFile(path);
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr) || file.compare(0, SELFMAG, ELFMAG) != 0)
        return names;
    auto at = [&](size_t offset) { return file.data() + offset; };
    Elf64_Ehdr header;
    std::memcpy(&header, at(0), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), at(header.e_shoff), header.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM)
            continue;
        const char* strings = at(sections.at(section.sh_link).sh_offset);
        for (size_t i = 1; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, at(section.sh_offset + i * sizeof symbol), sizeof symbol);
            if (symbol.st_shndx != SHN_UNDEF && ELF64_ST_BIND(symbol.st_info) != STB_LOCAL)
                names.insert(strings + symbol.st_name);
        }
    }
    return names;
}

TEST(SharedLibrary, ExportsExactlyTheNineFunctions) {
    Library library(TALLOG_LIBRARY);
    ASSERT_NE(library.handle, nullptr) << dlerror();
    for (const char* name : kExports)
        EXPECT_NE(dlsym(library.handle, name), nullptr) << name;
    EXPECT_EQ(DefinedDynamicSymbols(TALLOG_LIBRARY),
              std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

TEST(SharedLibrary, CompiledInCopyStaysPrivate) {
    Library module(TALLOG_PROBE_MODULE);
    ASSERT_NE(module.handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(module.handle, "tallog_probe_create"), nullptr);
    for (const char* name : kExports)
        EXPECT_EQ(dlsym(module.handle, name), nullptr) << name;
}

// A module that used its copy of the service and was unloaded leaves no memory behind: the leak
// checker of the sanitizer builds looks at process exit.
TEST(SharedLibrary, UnloadedCopyLeavesNothingBehind) {
    {
        Library module(TALLOG_PROBE_MODULE);
        ASSERT_NE(module.handle, nullptr) << dlerror();
        auto create =
            reinterpret_cast<int (*)(uint32_t)>(dlsym(module.handle, "tallog_probe_create"));
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create(0x50524F42), 0);
    }
    EXPECT_EQ(dlopen(TALLOG_PROBE_MODULE, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "still mapped";
}

// A file log's lines (UTF-16LE after a byte-order mark, each ending in "\r\n"), as UTF-8 for
// the ASCII texts compared here.
std::vector<std::string> LogLines(const std::filesystem::path& path) {
    const std::string bytes = ReadFile(path);
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// A program ends without closing its logs: each file ends with its close banner, and a record
// written after the service closed them at exit is dropped without a crash.
TEST(SharedLibrary, LogsNoOwnerClosedAreClosedAtExit) {
    char pattern[] = "/tmp/tallog-exit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path directory = pattern;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("VELMORA_HOME", directory.c_str(), 1);
        execl(TALLOG_EXIT_PROBE, TALLOG_EXIT_PROBE, TALLOG_LIBRARY, directory.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    for (const char* name : {"own.txt", "default.txt"}) {
        SCOPED_TRACE(name);
        const auto lines = LogLines(directory / name);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(
            lines[0].starts_with("MANDATORY: 0;    >>>>>>>>>>>>>>>>> Open the log channels"));
        EXPECT_EQ(lines[1], "NOTICE: 0; before exit");
        EXPECT_TRUE(lines[2].starts_with(
            "MANDATORY: 0;    <<<<<<<<<<<<<<<<< Close the log channels: File_Output for: "))
            << lines[2];
    }
    EXPECT_FALSE(std::filesystem::exists(directory / "late.txt"));
    std::filesystem::remove_all(directory);
}

} // namespace
