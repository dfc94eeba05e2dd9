// The register tester's access password. Only its hash is kept (an Argon2id password-hash string
// in HKEY_CURRENT_USER\Software\Bramel\Velmora\Tester, "PasswordHash"); the text itself is
// never stored, and every copy of it is wiped when it goes.
#pragma once

#include <sodium.h>

#include <optional>
#include <string>
#include <string_view>

// A password's text, wiped from memory when it goes. It is sized once, so that no reallocation
// leaves a copy behind.
template <typename Char> class CSecretText {
public:
    explicit CSecretText(size_t nLength) : m_Text(nLength, Char()) {}
    ~CSecretText() { sodium_memzero(m_Text.data(), (m_Text.capacity() + 1) * sizeof(Char)); }
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;

    Char* data() { return m_Text.data(); }
    size_t size() const { return m_Text.size(); }
    std::basic_string_view<Char> view() const { return m_Text; }
    // Shortens the text; what is cut off is wiped.
    void Truncate(size_t nLength);

private:
    std::basic_string<Char> m_Text;
};

template <typename Char> void CSecretText<Char>::Truncate(size_t nLength) {
    if (nLength >= m_Text.size())
        return;
    sodium_memzero(m_Text.data() + nLength, (m_Text.size() - nLength) * sizeof(Char));
    m_Text.resize(nLength);
}

// Length of a tester password, in characters.
constexpr size_t TESTER_PASSWORD_LENGTH = 8;

// The stored hash; nullopt while no password is set (no value, not an Argon2id password-hash
// string, or one whose memory or time cost exceeds what StoreTesterPassword writes).
std::optional<std::string> ReadTesterPasswordHash();
// Whether text may become the password: exactly TESTER_PASSWORD_LENGTH characters, none of
// them a control character.
bool IsValidTesterPassword(std::u16string_view text);
// Hashes text and stores the hash; false when hashing or the registry failed.
bool StoreTesterPassword(std::u16string_view text);
// Whether the whole of text is the password hashed in hash.
bool VerifyTesterPassword(const std::string& hash, std::u16string_view text);
