// One input of the driver fuzz target, read as a script of steps: open and close handles, send
// requests with random codes, sizes, channels, keys and contents, read and write, cancel, step
// the boards and take their signal away. Every request has ended and every handle is closed
// when the script is done.
#pragma once

#include "ioctl_request.h"
#include "ioctl_session.h"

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
    void send_control();
    void send_read_write(bool read);
    void cancel_one();
    void step_board();
    void toggle_signal();

    Client* pick_client();
    std::vector<uint8_t> make_input(ULONG code, const Client& client);
    ULONG pick_key(const Client& client);
    void issue(Client& client, std::unique_ptr<OverlappedRequest> request);
    void collect_ended();
    void harvest_key(const OverlappedRequest& request);
    // Hands back the flags of every key of the handle, then closes it.
    void release_and_close(Client& client);
    void end_all_requests();

    DriverSession& session_;
    FuzzedDataProvider data_;
    std::vector<Client> clients_;
    std::vector<std::unique_ptr<OverlappedRequest>> requests_;
    std::vector<bool> signal_lost_;
};

} // namespace velm::fuzz
