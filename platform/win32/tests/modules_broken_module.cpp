// The modules that do not load or do not link: each calls the function VELM_TEST_IMPORT names,
// which the library it needs defines (when that library can be found) or nothing defines.
extern "C" int VELM_TEST_IMPORT();

extern "C" __attribute__((visibility("default"))) int velm_test_broken() {
    return VELM_TEST_IMPORT();
}
