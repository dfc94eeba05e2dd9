// The host library a module calls: global variables, images, memory, error reports and traces,
// and the defaults of a class record of either layout.
#include "velm/halcon/host_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace velm::halcon;

// The library keeps state between calls: global 64, planned failures, the answer to error reports
// and the recorded calls. Each test therefore starts and ends with a reset.
class HostLibrary : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // The leak checks come before the reset, so a test must itself free each plane and block it
    // obtained.
    void TearDown() override {
        EXPECT_EQ(outstanding().planes, 0u);
        EXPECT_EQ(outstanding().memory_blocks, 0u);
        reset();
    }
};

TEST_F(HostLibrary, Global64ReadsWritesAndRefusesOthers) {
    // Starting at -1, which is neither state of the global, shows that the read really stored its
    // answer.
    int64_t value = -1;
    ASSERT_EQ(HAccessGlVar(nullptr, 64, GV_READ_INFO, &value, 0, nullptr, nullptr, 0), HACQ_OK);
    EXPECT_EQ(value, 1);
    // A write accepts a null pointer and leaves the global at 0; a read needs the pointer for its
    // answer and is refused without it.
    ASSERT_EQ(HAccessGlVar(nullptr, 64, GV_WRITE_INFO, nullptr, 0, nullptr, nullptr, 0), HACQ_OK);
    ASSERT_EQ(HAccessGlVar(nullptr, 64, GV_READ_INFO, &value, 0, nullptr, nullptr, 0), HACQ_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(HAccessGlVar(nullptr, 65, GV_READ_INFO, &value, 0, nullptr, nullptr, 0),
              HACQ_ERR_GLOBAL);
    EXPECT_EQ(HAccessGlVar(nullptr, 64, 2, &value, 0, nullptr, nullptr, 0), HACQ_ERR_PARAMETER);
    EXPECT_EQ(HAccessGlVar(nullptr, 64, GV_READ_INFO, nullptr, 0, nullptr, nullptr, 0),
              HACQ_ERR_PARAMETER);
    reset();
    ASSERT_EQ(HAccessGlVar(nullptr, 64, GV_READ_INFO, &value, 0, nullptr, nullptr, 0), HACQ_OK);
    EXPECT_EQ(value, 1);
}

// New planes are cleared while global 64 is set; a planned failure strikes the call it names
// and makes no image.
TEST_F(HostLibrary, NewImagesRecordTheGlobalAndFailAsPlanned) {
    // A plane the host kept from an earlier image is cleared as a new one is.
    HAcqImage image{};
    // Both addresses are kept so that the check after the loop can tell a reused plane from a
    // fresh one.
    uint8_t* planes[2] = {};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(HNewImage(nullptr, &image, HACQ_BYTE_IMAGE, 4, 2), HACQ_OK);
        EXPECT_EQ(std::memcmp(image.plane, "\0\0\0\0\0\0\0\0", 8), 0) << round;
        planes[round] = image.plane;
        // Dirties all 4 x 2 = 8 bytes before the plane goes back, so zeros in the second round can
        // only come from clearing.
        std::memset(image.plane, 0xAB, 8);
        free_image(image);
        EXPECT_EQ(image.plane, nullptr);
    }
    // Without reuse, the second round could pass on memory that merely happened to be zero.
    EXPECT_EQ(planes[1], planes[0]) << "the kept plane";

    HAccessGlVar(nullptr, 64, GV_WRITE_INFO, nullptr, 0, nullptr, nullptr, 0);
    // The index counts from 0 at this call, not from the reset: the two images of the loop don't
    // count, so images[1] is the one that fails.
    fail_new_image(1, HACQ_ERR_NO_MEMORY);
    HAcqImage images[3] = {};
    EXPECT_EQ(HNewImage(nullptr, &images[0], HACQ_BYTE_IMAGE, 4, 2), HACQ_OK);
    EXPECT_EQ(HNewImage(nullptr, &images[1], HACQ_BYTE_IMAGE, 4, 2), HACQ_ERR_NO_MEMORY);
    EXPECT_EQ(images[1].plane, nullptr);
    EXPECT_EQ(HNewImage(nullptr, &images[2], HACQ_BYTE_IMAGE, 4, 2), HACQ_OK) << "once only";
    EXPECT_EQ(HNewImage(nullptr, &images[1], 2, 4, 2), HACQ_ERR_PARAMETER) << "not bytes";
    EXPECT_EQ(HNewImage(nullptr, &images[1], HACQ_BYTE_IMAGE, 0, 2), HACQ_ERR_PARAMETER);
    EXPECT_EQ(outstanding().planes, 2u);
    // images[1] never got a plane, so free_image has to accept an image without one.
    for (HAcqImage& made : images)
        free_image(made);

    // Refused calls are recorded too: two from the loop, three around the planned failure and two
    // with bad parameters make 7. Index 2 is thus the first call after the global was cleared, and
    // index 3 the planned failure.
    const auto calls = take_calls().new_images;
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].clear_new_images, 1);
    EXPECT_EQ(calls[2].clear_new_images, 0);
    EXPECT_EQ(calls[3].result, HACQ_ERR_NO_MEMORY);
    EXPECT_EQ(calls[4].result, HACQ_OK);
}

TEST_F(HostLibrary, AllocationsAreRecordedAndFreedByTheHost) {
    // A made-up address that is only recorded and compared; the allocation calls must not
    // dereference it.
    HAcqProcRecord* proc = reinterpret_cast<HAcqProcRecord*>(0x1234);
    void* plain = nullptr;
    void* checked = nullptr;
    ASSERT_EQ(HXAlloc(proc, 240, &plain), HACQ_OK);
    ASSERT_EQ(HXAllocMemCheck(proc, 16, "src", 304, -112, &checked), HACQ_OK);
    // A refused size of 0 must leave `plain` alone, because the first block is still freed through
    // it below.
    EXPECT_EQ(HXAlloc(proc, 0, &plain), HACQ_ERR_PARAMETER);
    const auto calls = take_calls().allocations;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[0].checked);
    EXPECT_EQ(calls[0].proc, proc);
    EXPECT_EQ(calls[0].size, 240u);
    EXPECT_TRUE(calls[1].checked);
    EXPECT_EQ(calls[1].file, "src");
    EXPECT_EQ(calls[1].line, 304);
    EXPECT_EQ(calls[1].tag, -112);
    EXPECT_TRUE(free_memory(plain));
    EXPECT_TRUE(free_memory(checked));
    // The answer tells whether the address is a block still outstanding, so a stale or foreign
    // pointer is refused.
    EXPECT_FALSE(free_memory(checked)) << "freed twice";
    int on_stack = 0;
    EXPECT_FALSE(free_memory(&on_stack));
}

TEST_F(HostLibrary, ProcessErrAndSpyAreRecorded) {
    EXPECT_EQ(HProcessErr("call()", 5312, 531, "file"), HACQ_OK);
    // The answer changes only what the call returns; the record still holds the reported error,
    // 5312.
    set_process_err_answer(4711);
    EXPECT_EQ(HProcessErr("call()", 5312, 532, "file"), 4711);
    IOSpyProcCall("traced()", 291, "file");
    const auto calls = take_calls();
    ASSERT_EQ(calls.errors.size(), 2u);
    EXPECT_EQ(calls.errors[1].text, "call()");
    EXPECT_EQ(calls.errors[1].error, 5312);
    EXPECT_EQ(calls.errors[1].line, 532);
    ASSERT_EQ(calls.spy.size(), 1u);
    EXPECT_EQ(calls.spy[0].text, "traced()");
    EXPECT_EQ(calls.spy[0].line, 291);
    EXPECT_EQ(calls.spy[0].file, "file");
}

// The defaults sit 16 bytes lower in a version-3 record; another version has none.
TEST_F(HostLibrary, DefaultsOfEitherLayout) {
    HAcqClassV4 v4{};
    HAcqClassV3 v3{};
    v4.version = 4;
    v3.version = 3;
    // Different strings at the same index reveal a read through the wrong layout.
    v4.defaults[8] = Hcpar{{.s = "gray"}, HACQ_PAR_STRING};
    v3.defaults[8] = Hcpar{{.s = "rgb"}, HACQ_PAR_STRING};
    // Passing both records as untyped pointers leaves the version field as the only sign of the
    // layout.
    for (auto [record, want] : {std::pair<void*, const char*>{&v4, "gray"}, {&v3, "rgb"}}) {
        Hcpar* values = nullptr;
        int32_t count = 0;
        ASSERT_EQ(HFgGetDefaults(nullptr, static_cast<HAcqClass*>(record), &values, &count),
                  HACQ_OK);
        EXPECT_EQ(count, HACQ_NUM_DEFAULTS);
        EXPECT_STREQ(values[8].par.s, want);
        // The array is the library's allocation, handed to the caller to free.
        EXPECT_TRUE(free_memory(values));
    }
    v3.version = 5;
    Hcpar* values = nullptr;
    int32_t count = 0;
    EXPECT_EQ(HFgGetDefaults(nullptr, reinterpret_cast<HAcqClass*>(&v3), &values, &count),
              HACQ_ERR_PARAMETER);
}

} // namespace
