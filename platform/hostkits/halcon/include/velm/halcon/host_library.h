// The host's side of libvelmhalcon.so: what the host program and the tests read of the calls a
// module made into the host (traces, error reports, allocations, images), the seams of its
// answers (HNewImage failures, HProcessErr's answer), and the release of what the host owns.
// The host's globals (HTraceMemory, HROInfo, the global variables) are one per process, as the
// host's are; reset() puts every one of them back.
#pragma once

#include "hacq.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velm::halcon {

struct SpyCall {
    std::string text;
    int32_t line = 0;
    std::string file;
};

struct ErrorReport {
    std::string text;
    HAcqErr error = 0;
    int32_t line = 0;
    std::string file;
};

struct Allocation {
    bool checked = false; // through HXAllocMemCheck
    HAcqProc proc = nullptr;
    size_t size = 0;
    std::string file; // HXAllocMemCheck's
    int32_t line = 0;
    int32_t tag = 0;
};

struct NewImageCall {
    HAcqProc proc = nullptr;
    int32_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t clear_new_images = 0; // global variable 64 while the image was made
    HAcqErr result = 0;
};

// What the module called, in order, since the last take or reset; each list keeps its latest
// 10000 entries.
struct HostCalls {
    std::vector<SpyCall> spy;
    std::vector<ErrorReport> errors;
    std::vector<Allocation> allocations;
    std::vector<NewImageCall> new_images;
};
VELM_API HostCalls take_calls();

// Back to the start: globals (64 is 1), HTraceMemory and HROInfo 0, no calls recorded, no
// failure planned, HProcessErr answering HACQ_OK, no freed plane kept. Memory and planes still
// out stay counted.
VELM_API void reset();

// The HNewImage call `after` calls from now (0: the next) answers `error` and makes no image.
VELM_API void fail_new_image(unsigned after, HAcqErr error);
// HProcessErr answers this from now on.
VELM_API void set_process_err_answer(HAcqErr answer);

// Frees an image's plane (NULL planes are left alone) and clears the image. The host keeps a
// few freed planes for new images of their size, as its memory manager does.
VELM_API void free_image(HAcqImage& image);
// Frees memory of HXAlloc, HXAllocMemCheck or HFgGetDefaults; false when it is none of theirs.
VELM_API bool free_memory(void* memory);

struct Outstanding {
    size_t planes = 0;
    size_t memory_blocks = 0;
};
// Planes and blocks the host handed out and nobody freed yet.
VELM_API Outstanding outstanding();

} // namespace velm::halcon
