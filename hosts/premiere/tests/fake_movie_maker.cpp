/*
 * Stands in for the movie writer's functions: each appends a MovieCall to one shared list, and no
 * movie is written. Initialising hands out an id, releasing withdraws it, and the calls that take
 * an id in between answer E_FAIL when it is not in the set. The fake's lock guards both the list
 * and the ids, so a writer thread can record while a test reads through taken(), which returns
 * copies.
 */
#include "fake_movie_maker.h"

#include "TalMovieMaker.h"

#include <set>

namespace recorder_test {

FakeMovieMaker& fake_movie_maker() {
    static FakeMovieMaker fake;
    return fake;
}

std::vector<MovieCall> FakeMovieMaker::taken(const std::string& function) {
    std::lock_guard guard(lock);
    std::vector<MovieCall> out;
    for (const MovieCall& call : calls)
        if (call.function == function)
            out.push_back(call);
    return out;
}

} // namespace recorder_test

using recorder_test::fake_movie_maker;
using recorder_test::MovieCall;

namespace {

UINT g_next_id = 0;
std::set<UINT> g_ids; // released ones leave

// The call is logged whether or not its id is known, so a test also sees the calls that were
// refused.
HRESULT record(MovieCall call, bool known_id = true) {
    auto& fake = fake_movie_maker();
    std::lock_guard guard(fake.lock);
    const bool known = g_ids.count(call.id) != 0;
    fake.calls.push_back(std::move(call));
    return !known_id || known ? S_OK : E_FAIL;
}

} // namespace

HRESULT TalMovieMakerInitEx(int width, int height, double fps, const UINT* pPixelFormat,
                            UINT* pId) {
    auto& fake = fake_movie_maker();
    std::lock_guard guard(fake.lock);
    // Logged before the checks, with id 0, so a refused attempt is listed too; a refusal leaves
    // *pId untouched.
    fake.calls.push_back({"InitEx", 0, pPixelFormat ? *pPixelFormat : 0, 0, 0, fps});
    if (fake.refuse_init || width <= 0 || height <= 0 || fps <= 0)
        return E_INVALIDARG;
    *pId = ++g_next_id;
    g_ids.insert(*pId);
    return S_OK;
}

void TalMovieMakerRelease(UINT id) {
    record({"Release", id});
    auto& fake = fake_movie_maker();
    // Taken only after record() has returned, because record() locks the same non-recursive mutex.
    std::lock_guard guard(fake.lock);
    g_ids.erase(id);
}

HRESULT TalMovieMakerSetAudioStream(UINT id, UINT bitsPerSample) {
    return record({"SetAudioStream", id, bitsPerSample});
}

HRESULT TalMovieMakerStartMovieRecord(UINT id, const WCHAR*) {
    return record({"Start", id});
}

HRESULT TalMovieMakerAddMovieFrame2(UINT id, const void*, UINT size, ULONGLONG time,
                                    ULONGLONG frameNumber) {
    return record({"Frame", id, size, time, frameNumber});
}

HRESULT TalMovieMakerAddAudioSample2(UINT id, const void*, UINT size, ULONGLONG time,
                                     ULONGLONG frameNumber) {
    return record({"Audio", id, size, time, frameNumber});
}

HRESULT TalMovieMakerStopMovieRecord(UINT id) {
    return record({"Stop", id});
}
