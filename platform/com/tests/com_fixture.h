// A fresh VELMORA_HOME (and so an empty registry) and an initialised COM thread per test.
#pragma once

#include "velm/com/runtime.h"
#include "velm/win32/registry.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ComTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velm_com_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("VELMORA_HOME", pattern, 1);
        velm::win32::registry::reset_store();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        velm::com::test::clear_creation_failures();
        velm::win32::registry::reset_store();
        unsetenv("VELMORA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    // True when the key exists below HKEY_CLASSES_ROOT.
    static bool classes_key_exists(const std::u16string& path) {
        velm::win32::registry::KeyId key;
        return velm::win32::registry::open_key(u"HKCR\\" + path, &key) == ERROR_SUCCESS;
    }

    std::filesystem::path home_;
};
