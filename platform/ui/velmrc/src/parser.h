// The statements of a resource script, compiled into resources in their binary formats.
#pragma once

#include "expr.h"
#include "resource.h"

#include <filesystem>
#include <map>
#include <set>

namespace velm::rc {

class Parser {
public:
    Parser(std::vector<Token> tokens, const Macros& macros,
           std::vector<std::filesystem::path> search_dirs)
        : tokens_(std::move(tokens)), macros_(macros), search_dirs_(std::move(search_dirs)) {}

    // Every resource of the script; throws Error.
    std::vector<Resource> parse();
    // Files the script named (bitmaps, icons, data), for the build's dependency list.
    const std::set<std::string>& files() const { return files_; }

private:
    // --- tokens ---
    const Token& peek(size_t ahead = 0) const;
    const Token& next();
    bool at_end() const { return pos_ >= tokens_.size(); }
    bool at_punct(std::string_view op) const;
    bool at_word(std::string_view word) const;
    bool accept_punct(std::string_view op);
    bool accept_word(std::string_view word);
    void expect_punct(std::string_view op);
    void expect_begin();
    bool accept_end();
    [[noreturn]] void fail(const std::string& message) const;

    // --- values ---
    uint32_t number();
    // A style: `start`, then terms joined by '|', each optionally preceded by NOT (clears).
    uint32_t style(uint32_t start);
    bool at_number() const;
    std::u16string string();
    ResourceId name();
    void skip_memory_options();
    // LANGUAGE, CHARACTERISTICS and VERSION before a resource's body.
    void common_options(uint16_t& language);

    // --- statements ---
    void statement();
    void add(ResourceId type, ResourceId name, uint16_t language, std::vector<uint8_t> data);
    void dialog(ResourceId id, bool extended);
    void control(Bytes& out, const Token& keyword, bool extended);
    void menu(ResourceId id);
    void menu_items(Bytes& out);
    void accelerators(ResourceId id);
    void string_table();
    void toolbar(ResourceId id);
    void raw_data(ResourceId id, ResourceId type);
    std::vector<uint8_t> raw_block();
    void version_info(ResourceId id);
    void version_block(Bytes& out);
    void image(ResourceId id, uint16_t type);
    std::filesystem::path file_name();
    void flush_strings();

    std::vector<Token> tokens_;
    const Macros& macros_;
    std::vector<std::filesystem::path> search_dirs_;
    size_t pos_ = 0;
    uint16_t language_ = 0x409;
    uint16_t next_icon_ = 1;
    std::vector<Resource> out_;
    std::map<std::pair<uint16_t, uint16_t>, std::u16string> strings_; // (language, id)
    std::set<std::string> files_;
};

} // namespace velm::rc
