/*
 * Keeps the tester password as an Argon2id hash string in the current user's registry and checks
 * entered text against it. Storing converts the text to UTF-8, hashes it and writes the string;
 * reading returns the string only if its form and costs are acceptable; verifying takes that
 * string and converts the entered text the same way. The length and character rule for a password
 * is a separate check that neither storing nor verifying makes.
 */
#include "tester_password.h"

#include <stringapiset.h>
#include <winreg.h>

#include <charconv>
#include <cstring>

namespace {

const WCHAR TESTER_KEY[] = u"Software\\Bramel\\Velmora\\Tester";
const WCHAR HASH_VALUE[] = u"PasswordHash";

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The number of characters of text; nullopt when a surrogate stands alone (no UTF-8 form).
std::optional<size_t> CountCharacters(std::u16string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i, ++count) {
        // A surrogate pair is one character: the units 0041 D83D DE00 count as 2.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            return std::nullopt;
    }
    return count;
}

size_t Utf8Length(std::u16string_view text) {
    // WideCharToMultiByte treats a source length of 0 as an error, so empty text is answered here
    // and skipped in ToUtf8.
    if (text.empty())
        return 0;
    return size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr));
}

// The UTF-8 form of text, the form that is hashed; out is sized by Utf8Length.
void ToUtf8(std::u16string_view text, CSecretText<char>& out) {
    if (!text.empty())
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), int(out.size()),
                            nullptr, nullptr);
}

// One "name=value" cost of a hash's parameter field, at the start of text; the rest goes on.
std::optional<unsigned long long> TakeCost(std::string_view& text, std::string_view name) {
    // text moves on past what was read, so costs have to be taken in the order they appear.
    if (!text.starts_with(name))
        return std::nullopt;
    text.remove_prefix(name.size());
    unsigned long long value = 0;
    // from_chars accepts neither leading space nor a sign here, and a number too large for the
    // type is an error, so such costs give nullopt.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    text.remove_prefix(size_t(end - text.data()));
    return value;
}

// Whether the costs of an Argon2id string ("$argon2id$v=19$m=65536,t=2,p=1$...") are at most
// those StoreTesterPassword hashes with: a stored hash must not make a check run for hours.
bool HasStoredCosts(std::string_view hash) {
    constexpr std::string_view prefix = "$argon2id$v=19$";
    if (!hash.starts_with(prefix))
        return false;
    hash.remove_prefix(prefix.size());
    const auto memory_kib = TakeCost(hash, "m=");
    const auto passes = TakeCost(hash, ",t=");
    const auto lanes = TakeCost(hash, ",p=");
    // The string gives memory in KiB and the libsodium limit is in bytes, hence the division. The
    // "$" check makes sure that nothing else follows the lane count.
    return memory_kib && passes && lanes && hash.starts_with("$") &&
           *memory_kib <= crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024 &&
           *passes <= crypto_pwhash_OPSLIMIT_INTERACTIVE && *lanes == 1;
}

bool IsHashString(const char (&hash)[crypto_pwhash_STRBYTES]) {
    // sodium_init returns 1 when already initialised, so only a negative result is failure. The
    // rehash test returns -1 for a malformed string; 1 only means other costs, so a hash with
    // lower costs is accepted.
    return sodium_init() >= 0 && HasStoredCosts(hash) &&
           crypto_pwhash_str_needs_rehash(hash, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

} // namespace

std::optional<std::string> ReadTesterPasswordHash() {
    WCHAR text[crypto_pwhash_STRBYTES] = {};
    // Holding back one WCHAR leaves the last element zero, which ends the loop below and keeps
    // hash terminated. A longer registry value makes the call fail.
    DWORD nBytes = sizeof(text) - sizeof(WCHAR);
    if (RegGetValueW(HKEY_CURRENT_USER, TESTER_KEY, HASH_VALUE, RRF_RT_REG_SZ, nullptr, text,
                     &nBytes) != ERROR_SUCCESS)
        return std::nullopt;
    char hash[crypto_pwhash_STRBYTES] = {};
    for (size_t i = 0; text[i]; ++i) {
        // A password-hash string is printable ASCII.
        if (text[i] <= u' ' || text[i] > u'~')
            return std::nullopt;
        hash[i] = char(text[i]);
    }
    if (!IsHashString(hash))
        return std::nullopt;
    return std::string(hash);
}

bool IsValidTesterPassword(std::u16string_view text) {
    for (char16_t c : text)
        if (IsControl(c))
            return false;
    // For a lone surrogate the count is nullopt, which equals no length, so the text is refused.
    return CountCharacters(text) == TESTER_PASSWORD_LENGTH;
}

bool StoreTesterPassword(std::u16string_view text) {
    if (sodium_init() < 0 || !CountCharacters(text))
        return false;
    CSecretText<char> utf8(Utf8Length(text));
    ToUtf8(text, utf8);
    char hash[crypto_pwhash_STRBYTES] = {};
    // Each call draws a new salt, so storing the same password twice gives different strings.
    // Hashing can fail for lack of memory.
    if (crypto_pwhash_str(hash, utf8.data(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    std::u16string value(hash, hash + std::strlen(hash));
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, TESTER_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LSTATUS status =
        RegSetValueExW(hKey, HASH_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS;
}

bool VerifyTesterPassword(const std::string& hash, std::u16string_view text) {
    char stored[crypto_pwhash_STRBYTES] = {};
    // The hash must leave room for a terminator: copy adds none, and the zeroed array supplies it.
    if (hash.size() >= sizeof(stored) || sodium_init() < 0 || !CountCharacters(text))
        return false;
    hash.copy(stored, hash.size());
    CSecretText<char> utf8(Utf8Length(text));
    ToUtf8(text, utf8);
    // Salt and costs are taken from the stored string, so a hash made with other costs can still
    // match.
    return crypto_pwhash_str_verify(stored, utf8.data(), utf8.size()) == 0;
}
