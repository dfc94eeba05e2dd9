// A library whose name (its soname) no file has: a module linked with it cannot be loaded.
extern "C" __attribute__((visibility("default"))) int velm_test_gone_function() {
    return 1;
}
