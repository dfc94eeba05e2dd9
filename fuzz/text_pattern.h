// Expected text in which some places stand for any decimal digit (clock readings).
#pragma once

#include <string>
#include <vector>

namespace velm::fuzz {

template <class C> class TextPattern {
public:
    void literal(const std::basic_string<C>& text) {
        text_ += text;
        any_digit_.resize(text_.size(), false);
    }
    // Text whose digits may be any digits.
    void digits_free(const std::basic_string<C>& text) {
        for (C c : text) {
            text_.push_back(c);
            any_digit_.push_back(c >= '0' && c <= '9');
        }
    }
    size_t size() const { return text_.size(); }
    void cut(size_t n) {
        if (n < text_.size()) {
            text_.resize(n);
            any_digit_.resize(n);
        }
    }
    void append(const TextPattern& other) {
        text_ += other.text_;
        any_digit_.insert(any_digit_.end(), other.any_digit_.begin(), other.any_digit_.end());
    }
    // Whether `text` matches the last text.size() places of the pattern.
    bool matches_tail(const std::basic_string<C>& text) const {
        if (text.size() > text_.size())
            return false;
        const size_t from = text_.size() - text.size();
        for (size_t i = 0; i < text.size(); ++i) {
            const C want = text_[from + i];
            const C got = text[i];
            const bool ok = any_digit_[from + i] ? (got >= '0' && got <= '9') : got == want;
            if (!ok)
                return false;
        }
        return true;
    }
    bool matches(const std::basic_string<C>& text) const {
        return text.size() == text_.size() && matches_tail(text);
    }

private:
    std::basic_string<C> text_;
    std::vector<bool> any_digit_;
};

} // namespace velm::fuzz
