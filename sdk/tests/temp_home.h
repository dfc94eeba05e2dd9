// A fresh VELMORA_HOME for the tests of one fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the X's in place, so this must be a writable array; afterwards it
        // holds the name of the new directory.
        char pattern[] = "/tmp/velm_sdk_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("VELMORA_HOME", pattern, 1);
    }
    void TearDown() override {
        // With an error_code, a failed removal is not thrown out of TearDown().
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        unsetenv("VELMORA_HOME");
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::u16string wpath(const std::string& name) const {
        // Each byte becomes one UTF-16 unit, which is correct only for ASCII paths.
        const std::string p = path(name);
        return std::u16string(p.begin(), p.end());
    }

    // The bytes of a file.
    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};
