// Fuzz target: one request per input on a handle kept open, with a random code, sizes and
// contents: the driver's checks of a single request without the cost of a script around it.
// After every input the same checks as the script target (see DriverSession::check_after_input);
// before each whole-machine check the handles hand back their keys and are opened again.
#include "fuzz_check.h"
#include "ioctl_codes.h"
#include "ioctl_request.h"
#include "ioctl_session.h"
#include "velm_ioctl.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kWaitMs = 10000;

class OneRequest {
public:
    OneRequest() {
        for (size_t b = 0; b < session_.boards(); ++b)
            handles_.push_back({open_handle(b), {}});
    }
    ~OneRequest() {
        for (Handle& h : handles_)
            close(h);
    }
    OneRequest(const OneRequest&) = delete;
    OneRequest& operator=(const OneRequest&) = delete;

    void run(const uint8_t* data, size_t size) {
        FuzzedDataProvider input(data, size);
        Handle& target = handles_[input.ConsumeIntegralInRange<size_t>(0, handles_.size() - 1)];
        const ULONG code = velm::fuzz::pick_code(input);
        std::vector<uint8_t> in(velm::fuzz::pick_in_size(input, code));
        const std::vector<uint8_t> payload = input.ConsumeBytes<uint8_t>(in.size());
        std::copy(payload.begin(), payload.end(), in.begin());
        velm::fuzz::confine_register_write(code, in);
        const size_t out = velm::fuzz::pick_out_size(input, code, 0);
        velm::fuzz::OverlappedRequest request(velm::fuzz::OverlappedRequest::Kind::Control, code,
                                              std::move(in), out, input.ConsumeBytes<uint8_t>(out));
        request.issue(target.handle);
        request.cancel();
        velm::fuzz::require(request.wait(kWaitMs), [&] {
            return "request not ended after cancel: " + request.describe();
        });
        request.check_ended();
        VELM_ANSWER_U32 key;
        if (code == VELMCTL_GET_HANDLE && request.answer(key))
            target.keys.push_back(ULONG{key.Value});
        if (session_.whole_machine_check_due())
            reopen_all();
        session_.check_after_input();
    }

private:
    struct Handle {
        HANDLE handle;
        std::vector<ULONG> keys;
    };

    HANDLE open_handle(size_t board) {
        HANDLE h = velm::fuzz::open_overlapped(session_.main_path(board));
        velm::fuzz::require(h != INVALID_HANDLE_VALUE, "the request handle did not open");
        return h;
    }

    static void close(Handle& h) {
        for (ULONG key : h.keys)
            velm::fuzz::release_key(h.handle, key);
        h.keys.clear();
        CloseHandle(h.handle);
    }

    void reopen_all() {
        for (size_t b = 0; b < handles_.size(); ++b) {
            close(handles_[b]);
            handles_[b].handle = open_handle(b);
        }
    }

    velm::fuzz::DriverSession session_;
    std::vector<Handle> handles_;
};

std::unique_ptr<OneRequest> g_target;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_target = std::make_unique<OneRequest>();
    // The machine goes down before the kernel layer's own statics do.
    std::atexit([] { g_target.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_target->run(data, size);
    return 0;
}
