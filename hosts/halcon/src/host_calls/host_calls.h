// The interface's calls into the host: each traced with IOSpyProcCall first while both spy flags
// are set, and a failure reported with HProcessErr, which decides what the callback answers.
// The texts are this build's (interface version 4 or 3).
#pragma once

#include "hacq.h"

namespace hvelmora {

// A host call as the traces and reports name it: its source text and line.
struct HostCall {
    const char* text;
    int32_t line;
};

// The source file the traces and reports name.
inline constexpr char kSource[] = "..\\HVelmora";

extern const HostCall kGetDefaults;            // HFgGetDefaults
extern const HostCall kAllocParams;            // the parameter list of info query 4
extern const HostCall kReadGlobal;             // global variable 64 saved
extern const HostCall kClearGlobal;            // ... set to 0
extern const HostCall kRestoreAfterFirstImage; // ... restored after the first HNewImage failed
extern const HostCall kRestoreAfterImage;      // ... after a later one failed
extern const HostCall kRestoreGlobal;          // ... after the images were made
extern const HostCall kFirstImage;             // HNewImage of the first image (not traced)
extern const HostCall kNextImage;              // ... of the others

void spy(const HostCall& call);

// What the callback answers after the host call failed with `error`.
HAcqErr failed(const HostCall& call, HAcqErr error);

// Traces the call, makes it, and reports its failure.
template <class Call> HAcqErr traced(const HostCall& call, Call&& make_call) {
    spy(call);
    const HAcqErr result = make_call();
    return result == HACQ_OK ? HACQ_OK : failed(call, result);
}

} // namespace hvelmora
