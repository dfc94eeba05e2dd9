/*
 * Exercises the Windows registry calls and the KeyId functions beneath them against a store on
 * disk that VELMORA_HOME selects. The fixture points that variable at a new temporary directory,
 * hands out handles through create(), and on the way out closes them, resets the store and deletes
 * the directory. Many tests write through one interface and read back through another, be it wide,
 * ANSI, KeyId or plain SQLite, so the interfaces must agree on the same stored keys. The
 * environment variable belongs to the whole process, so tests within one process have to run one
 * after another.
 */
#include <windows.h>
#include "velm/win32/registry.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace velm::win32;

namespace {

// Each test gets an empty registry in a fresh VELMORA_HOME.
class Registry : public ::testing::Test {
protected:
    // mkdtemp replaces the six X characters in place, so pattern has to be a writable array. After
    // the call it holds the real directory name, which home_ and the variable both take.
    void SetUp() override {
        char pattern[] = "/tmp/velm-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("VELMORA_HOME", pattern, 1);
        registry::reset_store();
    }
    // The handles are closed while their store still stands, then the store is reset, and only
    // then does its directory go. A test that closes a handle itself must not leave it in opened_,
    // or it would be closed twice.
    void TearDown() override {
        for (HKEY key : opened_)
            RegCloseKey(key);
        registry::reset_store();
        unsetenv("VELMORA_HOME");
        std::filesystem::remove_all(home_);
    }

    // Opens the key if it exists and makes it otherwise. TearDown closes the handle, so callers
    // must not. The check is an EXPECT because gtest's ASSERT macros return without a value and do
    // not compile in a function that returns one; after a failure the test therefore goes on with
    // whatever handle came back.
    HKEY create(HKEY root, const WCHAR* path) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        opened_.push_back(key);
        return key;
    }

    std::filesystem::path home_;
    std::vector<HKEY> opened_;
};

// Copies size bytes as they lie in memory, so the expected data of a number has the byte order of
// the machine.
std::vector<BYTE> bytes_of(const void* data, size_t size) {
    auto* p = static_cast<const BYTE*>(data);
    // A pointer does not convert to BYTE, so these braces choose the vector's range constructor
    // and not a list of two elements.
    return {p, p + size};
}

// Adds no terminator and keeps embedded nulls, since the length comes from the view.
std::vector<BYTE> wide_bytes(std::u16string_view text) {
    return bytes_of(text.data(), text.size() * sizeof(WCHAR));
}

// A REG_SZ as Windows stores it: UTF-16 with its terminator.
std::vector<BYTE> sz(std::u16string_view text) {
    auto bytes = wide_bytes(text);
    // Two zero bytes make one UTF-16 terminator, so sz(u"abc") is 8 bytes long.
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Each value is written once and then queried three ways: for its size alone, with a buffer one
// byte short, and with a buffer larger than needed.
TEST_F(Registry, EveryTypeRoundTripsWithSizeQueryAndMoreData) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Bramel\\Types");
    DWORD dword = 0x12345678;
    ULONGLONG qword = 0x0123456789ABCDEFull;
    // The Multi case passes its length, 6, because a view made from the bare literal would stop at
    // the first null. Its six units are a, null, b, c, null, null, which makes 12 bytes. The None
    // case covers a value without data.
    struct Case {
        const WCHAR* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"Sz", REG_SZ, sz(u"c:\\logs")},
        {u"Expand", REG_EXPAND_SZ, sz(u"%TEMP%\\x")},
        {u"Multi", REG_MULTI_SZ, wide_bytes(std::u16string_view(u"a\0bc\0\0", 6))},
        {u"Binary", REG_BINARY, {0, 1, 0xFE, 0xFF, 0x80}},
        {u"Dword", REG_DWORD, bytes_of(&dword, 4)},
        {u"Qword", REG_QWORD, bytes_of(&qword, 8)},
        {u"None", REG_NONE, {}},
        {u"", REG_SZ, sz(u"default")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), DWORD(c.data.size())),
                  ERROR_SUCCESS);
        // No case has type 99, so a match below proves that the query wrote the type.
        DWORD type = 99, size = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
        // Four spare bytes make the buffer larger than the data, so the size that comes back has
        // to be the size of the data and not of the buffer.
        std::vector<BYTE> out(c.data.size() + 4, 0xCC);
        // With no data, size - 1 would wrap round to the largest DWORD and the buffer would not
        // count as short.
        if (!c.data.empty()) {
            DWORD short_size = size - 1;
            EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, nullptr, out.data(), &short_size),
                      ERROR_MORE_DATA);
            // The failed call must report the size it needs. For "c:\logs", 7 characters and a
            // terminator, 15 goes in and 16 comes back.
            EXPECT_EQ(short_size, c.data.size());
        }
        // The size is both input and output, so it has to state the buffer's capacity again before
        // this call.
        size = DWORD(out.size());
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, out.data(), &size), ERROR_SUCCESS);
        out.resize(size);
        EXPECT_EQ(out, c.data);
    }
}

// The second write differs from the first only in the case of the name. It must replace the data
// and leave the name alone, so a single value remains, called LogLevel and holding 2.
TEST_F(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
    HKEY key = create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\VELMKD");
    DWORD one = 1, two = 2, value = 0, size = 4;
    ASSERT_EQ(RegSetValueExW(key, u"LogLevel", 0, REG_DWORD, (BYTE*)&one, 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"LOGLEVEL", 0, REG_DWORD, (BYTE*)&two, 4), ERROR_SUCCESS);

    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\currentcontrolset\\SERVICES\\velmkd", 0,
                            KEY_READ, &again),
              ERROR_SUCCESS);
    opened_.push_back(again);
    EXPECT_EQ(RegQueryValueExW(again, u"loglevel", nullptr, nullptr, (BYTE*)&value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);

    WCHAR name[32];
    // On input this counts characters with room for the terminator; on success the call overwrites
    // it with the length of the name.
    DWORD chars = 32;
    ASSERT_EQ(RegEnumValueW(again, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"LogLevel");
    // Index 1 is already past the end, because both writes went to one value.
    EXPECT_EQ(RegEnumValueW(again, 1, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    std::u16string path;
    registry::KeyId id = 0;
    // Going from handle to KeyId to path shows the spelling from the key's creation, not the one
    // used to open it, with the root's name written in full.
    ASSERT_EQ(registry::key_of(again, &id), ERROR_SUCCESS);
    ASSERT_EQ(registry::key_path(id, &path), ERROR_SUCCESS);
    EXPECT_EQ(path, u"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VELMKD");
}

TEST_F(Registry, CreateReportsDispositionAndMakesIntermediateKeys) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // One call makes every missing level, and the disposition tells of the last one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\Velmora\\Settings\\AVI", 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    // This key came into being only as a step on the way to the AVI key, yet it counts as
    // existing, and the different case of the path still finds it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\bramel\\velmora", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    // A subkey path must not start with a backslash, even where the key it would name exists.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_BAD_PATHNAME);

    // The handle stands for the root of the current user's hive, so paths below it are the same as
    // below HKEY_CURRENT_USER.
    HKEY user = nullptr;
    ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
    opened_.push_back(user);
    HKEY settings = nullptr;
    EXPECT_EQ(RegOpenKeyExW(user, u"Software\\Bramel\\Velmora\\Settings", 0, KEY_READ, &settings),
              ERROR_SUCCESS);
    opened_.push_back(settings);
}

TEST_F(Registry, MissingKeysValuesAndDeletedKeysGiveWindowsErrors) {
    // Starts as something other than null, so the null seen below shows that the failed open
    // cleared it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nope", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);

    HKEY parent = create(HKEY_CURRENT_USER, u"Software\\Parent");
    HKEY child = create(parent, u"Child");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(parent, u"Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(parent, u"Missing"), ERROR_FILE_NOT_FOUND);
    // RegDeleteKeyW refuses a key that still has subkeys, and Parent has Child. RegDeleteTreeW
    // below removes both.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Nope"), ERROR_FILE_NOT_FOUND);

    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(child, u"V", 0, REG_DWORD, (BYTE*)&one, 4), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Parent"), ERROR_SUCCESS);
    // The handle itself is still open, so the error says that its key is gone and not that the
    // handle is invalid.
    EXPECT_EQ(RegQueryValueExW(child, u"V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(child, u"V", 0, REG_DWORD, (BYTE*)&one, 4), ERROR_KEY_DELETED);

    // A key of the same name made again is a new key; the old handle does not reach it.
    create(HKEY_CURRENT_USER, u"Software\\Parent");
    // The new key holds no values, so a handle that did reach it would give ERROR_FILE_NOT_FOUND
    // here.
    EXPECT_EQ(RegQueryValueExW(parent, u"V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
}

// Subkeys come back sorted by name, whatever order they were made in, while values keep the order
// in which they were first written: Zeta is index 0 and LongerName index 1.
TEST_F(Registry, EnumerationOrderEndsAndShortBuffers) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Enum");
    for (const WCHAR* sub : {u"beta", u"Alpha", u"gamma"})
        create(key, sub);
    // 40 characters and a terminator take 41 * 2 = 82 bytes, the size expected further down.
    std::u16string long_data(40, u'x');
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Zeta", 0, REG_DWORD, (BYTE*)&one, 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"LongerName", 0, REG_SZ, (const BYTE*)long_data.c_str(),
                             DWORD((long_data.size() + 1) * 2)),
              ERROR_SUCCESS);

    std::vector<std::u16string> subkeys;
    WCHAR name[64];
    DWORD chars = 64;
    FILETIME written{};
    // chars must go back to 64 each round, since every successful call leaves the name's length in
    // it. Without that, "beta" would leave 4, "gamma" needs 6, and the loop would end early with
    // ERROR_MORE_DATA.
    for (DWORD i = 0;
         RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, &written) == ERROR_SUCCESS;
         ++i, chars = 64)
        subkeys.emplace_back(name);
    EXPECT_EQ(subkeys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    // FILETIME counts 100 ns steps from 1601, so a real time of today has a high half other than
    // zero.
    EXPECT_NE(written.dwHighDateTime, 0u);
    chars = 64;
    EXPECT_EQ(RegEnumKeyExW(key, 3, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    chars = 5; // "Alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);

    chars = 64;
    DWORD type = 0, size = 4;
    BYTE data[4];
    // The name fits here, but the data has only 4 bytes for 82. The call must fail and still
    // report the full size.
    EXPECT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, DWORD((long_data.size() + 1) * 2));
    // "Zeta" needs 5 characters with its terminator, so this time the name is what does not fit.
    chars = 4;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);

    // The longest names are counted in characters without a terminator, 5 for "Alpha" and 10 for
    // "LongerName". The longest data is counted in bytes and includes the terminator that was
    // stored with it.
    DWORD subkey_count = 0, max_subkey = 0, values = 0, max_name = 0, max_data = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkey_count, &max_subkey, nullptr,
                               &values, &max_name, &max_data, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkey_count, 3u);
    EXPECT_EQ(max_subkey, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(max_name, 10u);
    EXPECT_EQ(max_data, DWORD((long_data.size() + 1) * 2));
}

TEST_F(Registry, BadHandlesAndPointersGiveWindowsErrors) {
    HKEY bogus = reinterpret_cast<HKEY>(uintptr_t(0x7777));
    DWORD size = 0, one = 1;
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(bogus, u"x", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(nullptr, u"x", 0, REG_DWORD, (BYTE*)&one, 4), ERROR_INVALID_HANDLE);
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Bad");
    HKEY copy = nullptr;
    // A null path opens the same key again under a handle of its own. Closing that copy ends only
    // the copy: key still works in the calls further down.
    ASSERT_EQ(RegOpenKeyExW(key, nullptr, 0, KEY_READ, &copy), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(copy), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(copy), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(copy, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // Closing a predefined root reports success, unlike closing a number that no call has handed
    // out.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

    BYTE data[4];
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
    // A buffer without a size leaves its capacity unknown. The value x does not exist either, so
    // the arguments must be checked before the lookup.
    EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, data, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    // The key has no values, so this too is a check of the arguments that comes ahead of
    // ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(RegEnumValueW(key, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(key, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED); // a hive
}

// Writes through the ANSI calls, reads through a wide one and then through an ANSI one, to show
// that the store holds UTF-16 and that narrow text is converted both ways.
TEST_F(Registry, AnsiCallsConvertNamesAndStrings) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ansi", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    opened_.push_back(key);
    // In UTF-8 this is 7 bytes and a terminator, as two of its five letters take two bytes each.
    // In UTF-16 it is 6 units, so the sizes below differ: 12 bytes wide and 8 narrow.
    const char text[] = "Grüße";
    ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, (const BYTE*)text, sizeof text),
              ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"text", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u * sizeof(WCHAR)); // stored as UTF-16 with its terminator
    char narrow[16] = {};
    size = sizeof narrow;
    ASSERT_EQ(RegQueryValueExA(key, "TEXT", nullptr, nullptr, (BYTE*)narrow, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(narrow, text);
}

TEST_F(Registry, GetValueTerminatesStringsAndChecksTypes) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Get");
    // Six bytes are the three letters without a terminator. RegGetValueW must add the missing one,
    // which is why it reports 8 bytes.
    ASSERT_EQ(RegSetValueExW(key, u"Bare", 0, REG_SZ, (const BYTE*)u"abc", 6), ERROR_SUCCESS);
    WCHAR text[8];
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(RegGetValueW(key, nullptr, u"Bare", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::u16string(text), u"abc");
    DWORD number = 0;
    size = 4;
    // This call names the key by root and path instead of by handle. The flag admits only
    // REG_DWORD, so the string is refused.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Get", u"Bare", RRF_RT_REG_DWORD, nullptr,
                           &number, &size),
              ERROR_UNSUPPORTED_TYPE);
    setenv("VELM_REG_TEST_DIR", "/srv", 1);
    auto path = sz(u"%VELM_REG_TEST_DIR%\\x");
    ASSERT_EQ(RegSetValueExW(key, u"Path", 0, REG_EXPAND_SZ, path.data(), DWORD(path.size())),
              ERROR_SUCCESS);
    size = sizeof text;
    // Asking for REG_SZ also accepts a REG_EXPAND_SZ, which is expanded from the process
    // environment and reported as REG_SZ. The result takes 14 bytes and fits the 16 of text,
    // whereas the stored form takes 44, so the capacity has to be held against the expanded text.
    ASSERT_EQ(RegGetValueW(key, nullptr, u"Path", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::u16string(text), u"/srv\\x");
    unsetenv("VELM_REG_TEST_DIR");
}

TEST_F(Registry, KernelPathsAndClassesRootNameTheSameKeys) {
    HKEY key =
        create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters");
    DWORD level = 0x20001;
    ASSERT_EQ(RegSetValueExW(key, u"LogLevel", 0, REG_DWORD, (BYTE*)&level, 4), ERROR_SUCCESS);
    registry::KeyId id = 0;
    // \Registry\Machine is the kernel's name for HKEY_LOCAL_MACHINE, so this finds the key that
    // was made through the handle.
    ASSERT_EQ(
        registry::open_key(
            u"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters", &id),
        ERROR_SUCCESS);
    registry::Value value;
    ASSERT_EQ(registry::query_value(id, u"LOGLEVEL", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, DWORD(REG_DWORD));
    EXPECT_EQ(value.data, bytes_of(&level, 4));
    // An unknown name below \Registry is an error in the path itself, not a key that was not
    // found.
    EXPECT_EQ(registry::open_key(u"\\Registry\\Nowhere\\x", &id), ERROR_BAD_PATHNAME);

    // A key made under HKEY_CLASSES_ROOT must turn up under SOFTWARE\Classes of the local machine.
    create(HKEY_CLASSES_ROOT, u"CLSID\\{Velm}");
    EXPECT_EQ(registry::open_key(u"HKLM\\SOFTWARE\\Classes\\CLSID\\{velm}", &id), ERROR_SUCCESS);
}

// The store follows VELMORA_HOME from one call to the next, without a reset between.
TEST_F(Registry, EachHomeHasItsOwnRegistry) {
    // It lies inside home_, so TearDown removes it as well. The test itself does not create it.
    const auto other = home_ / "other";
    // The handle is opened and closed under the same home, so none is left open when the variable
    // changes. A failed ASSERT leaves only this lambda, not the test.
    const auto set_level = [](DWORD level) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velm", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"Level", 0, REG_DWORD, (BYTE*)&level, 4), ERROR_SUCCESS);
        RegCloseKey(key);
    };
    // Any error becomes DWORD(-1), which cannot be mistaken for the levels 1 and 2 written here.
    const auto level = [] {
        DWORD value = 0, size = sizeof(value);
        LONG error = RegGetValueW(HKEY_CURRENT_USER, u"Software\\Velm", u"Level", RRF_RT_DWORD,
                                  nullptr, &value, &size);
        return error == ERROR_SUCCESS ? value : DWORD(-1);
    };
    set_level(1);
    setenv("VELMORA_HOME", other.c_str(), 1);
    EXPECT_EQ(level(), DWORD(-1));
    set_level(2);
    setenv("VELMORA_HOME", home_.c_str(), 1);
    EXPECT_EQ(level(), 1u);
    setenv("VELMORA_HOME", other.c_str(), 1);
    EXPECT_EQ(level(), 2u);
    // TearDown then resets the store with the test's own home selected again.
    setenv("VELMORA_HOME", home_.c_str(), 1);
}

// "a\a\...": levels components.
std::u16string levels_of_a(size_t levels) {
    std::u16string path;
    // The separator goes before each component but the first: 3 levels give a\a\a, and 0 gives an
    // empty path.
    for (size_t i = 0; i < levels; ++i)
        path += i ? u"\\a" : u"a";
    return path;
}

// Keys lie at most 512 levels below their hive's root, as on Windows; a refused creation makes
// nothing, whichever way it comes.
TEST_F(Registry, KeysDeeperThan512LevelsAreNotCreated) {
    registry::KeyId deepest = 0, key = 0;
    ASSERT_EQ(registry::create_key(u"HKCU\\" + levels_of_a(512), &deepest), ERROR_SUCCESS);
    EXPECT_EQ(registry::create_key(u"HKCU\\" + levels_of_a(513), &key), ERROR_FILENAME_EXCED_RANGE);
    // The limit counts from the hive's root and not from the key passed in, so a single step below
    // level 512 is refused.
    EXPECT_EQ(registry::create_subkey(deepest, u"b", &key), ERROR_FILENAME_EXCED_RANGE);
    HKEY hkey = nullptr;
    // b and 512 levels below it make 513. Since b did not exist before, the failed open further
    // down proves that the refused call left no part of the path behind.
    const std::u16string b = u"b\\" + levels_of_a(512);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, b.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &hkey, nullptr),
              ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(registry::open_key(u"HKCU\\b", &key), ERROR_FILE_NOT_FOUND);
    // HKEY_CLASSES_ROOT lies two levels below HKEY_LOCAL_MACHINE.
    EXPECT_EQ(registry::create_key(u"HKCR\\" + levels_of_a(510), &key), ERROR_SUCCESS);
    // 511 + 2 = 513, one too many, although all the levels above the last exist by now.
    EXPECT_EQ(registry::create_key(u"HKCR\\" + levels_of_a(511), &key), ERROR_FILENAME_EXCED_RANGE);

    registry::KeyId top = 0;
    ASSERT_EQ(registry::open_key(u"HKCU\\a", &top), ERROR_SUCCESS);
    std::vector<registry::KeyValues> tree;
    // The result includes the starting key, hence 512 entries, and lists parents before children,
    // so the deepest key comes last.
    ASSERT_EQ(registry::read_tree(top, &tree), ERROR_SUCCESS);
    ASSERT_EQ(tree.size(), 512u);
    EXPECT_EQ(tree.back().path, u"HKEY_CURRENT_USER\\" + levels_of_a(512));
}

// Only a database written by other means holds a deeper key: reading its tree fails instead of
// running out of stack, and the tree can still be deleted.
TEST_F(Registry, ATreeDeeperThan512LevelsFailsToReadAndCanBeDeleted) {
    registry::KeyId top = 0;
    ASSERT_EQ(registry::create_key(u"HKCU\\Deep", &top), ERROR_SUCCESS);
    sqlite3* db = nullptr;
    // A second connection to the store's own database file gets round the depth check of the
    // create calls.
    ASSERT_EQ(sqlite3_open((home_ / "registry.db").c_str(), &db), SQLITE_OK);
    // Builds a chain of 20000 keys. Row i has the id 1000000 + i and the id before it as its
    // parent: row 2 is 1000002 below 1000001, and row 1 hangs below top. All rows share one name,
    // but each is the only child added to its parent.
    const std::string chain =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO keys(id, parent, name, fold) SELECT 1000000 + i, "
        "CASE i WHEN 1 THEN " +
        std::to_string(top) + " ELSE 999999 + i END, X'6100', X'0041' FROM n";
    // An EXPECT and not an ASSERT, so that the connection is closed even if the statement fails.
    EXPECT_EQ(sqlite3_exec(db, chain.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    std::vector<registry::KeyValues> tree;
    EXPECT_EQ(registry::read_tree(top, &tree), ERROR_FILENAME_EXCED_RANGE);
    // The tree goes together with its top key, as the open below confirms.
    EXPECT_EQ(registry::delete_tree(top, true), ERROR_SUCCESS);
    EXPECT_EQ(registry::open_key(u"HKCU\\Deep", &top), ERROR_FILE_NOT_FOUND);
}

// Two processes write the same value and values of their own at the same time.
TEST_F(Registry, TwoProcessesWriteAtOnceWithoutErrorOrLoss) {
    constexpr int kWrites = 150;
    create(HKEY_CURRENT_USER, u"Software\\Shared"); // the parent's connection exists before fork
    // The pipe is a starting gate. Nothing is ever written to it; each child blocks in read until
    // every copy of the write end is closed, and then sees end of file.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            char byte;
            // The child inherited this end too. If it stayed open, the child's own read would
            // never reach end of file.
            close(go[1]);
            if (read(go[0], &byte, 1) != 0)
                _exit(3);
            // A gtest failure recorded in the child would stay in the child's memory, so errors
            // are counted and passed on through the exit status.
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                HKEY key = nullptr;
                auto own = to_utf16("P" + std::to_string(p) + "_" + std::to_string(i));
                // Process 0 writes 0 to 149 and process 1 writes 1000 to 1149, so the final value
                // of Same tells which one wrote last.
                DWORD data = DWORD(p * 1000 + i);
                failures += RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, nullptr, 0,
                                            KEY_WRITE, nullptr, &key, nullptr) != 0;
                failures += RegSetValueExW(key, own.c_str(), 0, REG_DWORD, (BYTE*)&data, 4) != 0;
                failures += RegSetValueExW(key, u"Same", 0, REG_DWORD, (BYTE*)&data, 4) != 0;
                failures += RegCloseKey(key) != 0;
            }
            // _exit ends the child on the spot. Otherwise it would carry on through the rest of
            // the test and TearDown, which deletes the directory the others are using.
            _exit(failures ? 1 : 0);
        }
    }
    close(go[0]);
    close(go[1]); // both children start now
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // False if a signal killed the child, in which case there is no exit status to read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Shared");
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // 150 values from each process and the shared one make 301; a lost write would lower the
    // count.
    EXPECT_EQ(values, DWORD(2 * kWrites + 1));
    DWORD last = 0, size = 4;
    ASSERT_EQ(RegQueryValueExW(key, u"Same", nullptr, nullptr, (BYTE*)&last, &size), ERROR_SUCCESS);
    // Each process writes Same in rising order, so the last write of all is the final one of
    // either process: 149 or 1149.
    EXPECT_TRUE(last == kWrites - 1 || last == 1000 + kWrites - 1) << last;
}

} // namespace
