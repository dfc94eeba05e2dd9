// One input of the driver fuzz target, read as a script of steps: open and close handles, send
// requests with random codes, sizes, channels, keys and contents, take keys and access flags,
// set grabbing up (prepare, frame memory, buffer data, start), lock and free frames, register
// camera events, read and write, cancel, step the boards and take their signal away. Every
// request has ended and every handle is closed when the script is done.
#pragma once

#include "ioctl_request.h"
#include "ioctl_session.h"
#include "velm_ioctl.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <vector>

namespace velm::fuzz {

class IoctlScript {
public:
    IoctlScript(DriverSession& session, const uint8_t* data, size_t size);
    ~IoctlScript();
    IoctlScript(const IoctlScript&) = delete;
    IoctlScript& operator=(const IoctlScript&) = delete;

    void run();

private:
    struct Client {
        HANDLE handle;
        std::vector<ULONG> keys; // keys obtained on this handle
    };

    void step();
    void open_client(bool uart);
    void close_client(size_t index);
    void send_random_control();
    void take_flags();
    void set_up_grabbing();
    void lock_or_free();
    void register_event();
    void send_read_write(bool read);
    void cancel_one();
    void step_board();
    void toggle_signal();

    Client* pick_client();
    ULONG pick_key(const Client& client);
    ULONG own_key(const Client& client);
    // A header for channel 0 or 1 with the client's newest key.
    VELMCTL_HEADER own_header(const Client& client);
    std::vector<uint8_t> random_input(ULONG code, const Client& client);
    // A request that leaves the header's channel and key and the payload as given.
    OverlappedRequest& send(Client& client, ULONG code, std::vector<uint8_t> in, size_t out_size,
                            const std::vector<uint8_t>& out_content = {},
                            OverlappedRequest::Output output = OverlappedRequest::Output::Cleared);
    // The same, waited for (the next step needs its answer).
    void send_and_wait(Client& client, ULONG code, std::vector<uint8_t> in, size_t out_size);
    void collect_ended();
    // Learns the keys, frame sizes and frame numbers the driver answers, for later requests.
    void harvest(const OverlappedRequest& request);
    // Stops what the handle's keys started and hands back their flags, then closes it.
    void release_and_close(Client& client);
    void end_all_requests();

    DriverSession& session_;
    FuzzedDataProvider data_;
    std::vector<Client> clients_;
    std::vector<std::unique_ptr<OverlappedRequest>> requests_;
    std::vector<bool> signal_lost_;
    size_t frame_bytes_ = 0;           // the last frame size a prepare request answered
    std::vector<ULONG> frame_numbers_; // buff_index values of locked frames
    bool trace_;                       // VELM_FUZZ_TRACE: every ended request on stderr
};

} // namespace velm::fuzz
