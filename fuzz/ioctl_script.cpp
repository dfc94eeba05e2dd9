#include "ioctl_script.h"

#include "fuzz_check.h"
#include "ioctl_codes.h"
#include "velm_ioctl.h"

#include <algorithm>
#include <cstring>

namespace velm::fuzz {
namespace {

constexpr size_t kMaxSteps = 48;
constexpr size_t kMaxClients = 4;
constexpr size_t kMaxRequests = 32;
constexpr DWORD kWaitMs = 10000;

HANDLE open_overlapped(const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

template <class T> void put(std::vector<uint8_t>& bytes, size_t at, const T& value) {
    if (at + sizeof(value) <= bytes.size())
        std::memcpy(bytes.data() + at, &value, sizeof(value));
}

} // namespace

IoctlScript::IoctlScript(DriverSession& session, const uint8_t* data, size_t size)
    : session_(session), data_(data, size), signal_lost_(session.boards(), false) {}

IoctlScript::~IoctlScript() = default;

void IoctlScript::run() {
    open_client(false);
    for (size_t n = 0; n < kMaxSteps && data_.remaining_bytes() > 0; ++n)
        step();
    end_all_requests();
    while (!clients_.empty())
        close_client(clients_.size() - 1);
    end_all_requests();
    for (size_t b = 0; b < signal_lost_.size(); ++b)
        if (signal_lost_[b])
            session_.board(b)->set_signal(true);
}

void IoctlScript::step() {
    switch (data_.ConsumeIntegralInRange(0, 15)) {
    case 0:
        open_client(data_.ConsumeBool());
        break;
    case 1:
        if (!clients_.empty())
            close_client(data_.ConsumeIntegralInRange<size_t>(0, clients_.size() - 1));
        break;
    case 2:
        send_read_write(data_.ConsumeBool());
        break;
    case 3:
        cancel_one();
        break;
    case 4:
        step_board();
        break;
    case 5:
        toggle_signal();
        break;
    default:
        send_control();
        break;
    }
    collect_ended();
}

void IoctlScript::open_client(bool uart) {
    if (clients_.size() >= kMaxClients)
        return;
    const auto& uart_paths = session_.uart_paths();
    std::u16string path;
    if (uart && !uart_paths.empty())
        path = uart_paths[data_.ConsumeIntegralInRange<size_t>(0, uart_paths.size() - 1)];
    else
        path = session_.main_path(data_.ConsumeIntegralInRange<size_t>(0, session_.boards() - 1));
    HANDLE h = open_overlapped(path);
    if (h != INVALID_HANDLE_VALUE)
        clients_.push_back({h, {}});
}

void IoctlScript::close_client(size_t index) {
    release_and_close(clients_[index]);
    clients_.erase(clients_.begin() + static_cast<ptrdiff_t>(index));
}

IoctlScript::Client* IoctlScript::pick_client() {
    if (clients_.empty())
        return nullptr;
    return &clients_[data_.ConsumeIntegralInRange<size_t>(0, clients_.size() - 1)];
}

ULONG IoctlScript::pick_key(const Client& client) {
    switch (data_.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return 0;
    case 1:
        return VELM_KEY_NONE;
    case 2:
        return data_.ConsumeIntegral<ULONG>();
    case 3: {
        const Client& other =
            clients_[data_.ConsumeIntegralInRange<size_t>(0, clients_.size() - 1)];
        if (!other.keys.empty())
            return other.keys[data_.ConsumeIntegralInRange<size_t>(0, other.keys.size() - 1)];
        return 0;
    }
    default:
        if (client.keys.empty())
            return VELM_KEY_NONE;
        return client.keys[data_.ConsumeIntegralInRange<size_t>(0, client.keys.size() - 1)];
    }
}

std::vector<uint8_t> IoctlScript::make_input(ULONG code, const Client& client) {
    std::vector<uint8_t> in(pick_in_size(data_, code));
    std::vector<uint8_t> payload = data_.ConsumeBytes<uint8_t>(in.size());
    std::copy(payload.begin(), payload.end(), in.begin());
    if (data_.ConsumeIntegralInRange(0, 7) != 0) {
        const UCHAR chnl = data_.ConsumeBool() ? data_.ConsumeIntegral<UCHAR>() : 0;
        put(in, offsetof(VELMCTL_HEADER, Chnl), chnl);
        put(in, offsetof(VELMCTL_HEADER, Handle), pick_key(client));
    }
    if (code == VELMCTL_SET_CAMERA_EVENT && data_.ConsumeBool()) {
        HANDLE event = session_.event(data_.ConsumeIntegral<uint8_t>());
        put(in, offsetof(VELMCTL_EVENT_REQUEST, Event),
            static_cast<ULONG64>(reinterpret_cast<uintptr_t>(event)));
    }
    confine_register_write(code, in);
    return in;
}

void IoctlScript::send_control() {
    Client* client = pick_client();
    if (!client || requests_.size() >= kMaxRequests)
        return;
    const ULONG code = pick_code(data_);
    std::vector<uint8_t> in = make_input(code, *client);
    const size_t out = pick_out_size(data_, code);
    issue(*client, std::make_unique<OverlappedRequest>(OverlappedRequest::Kind::Control, code,
                                                       std::move(in), out));
}

void IoctlScript::send_read_write(bool read) {
    Client* client = pick_client();
    if (!client || requests_.size() >= kMaxRequests)
        return;
    const size_t size = data_.ConsumeIntegralInRange<size_t>(0, 300);
    std::vector<uint8_t> in = read ? std::vector<uint8_t>() : data_.ConsumeBytes<uint8_t>(size);
    auto kind = read ? OverlappedRequest::Kind::Read : OverlappedRequest::Kind::Write;
    issue(*client, std::make_unique<OverlappedRequest>(kind, 0, std::move(in), read ? size : 0));
}

void IoctlScript::issue(Client& client, std::unique_ptr<OverlappedRequest> request) {
    request->issue(client.handle);
    requests_.push_back(std::move(request));
}

void IoctlScript::cancel_one() {
    if (requests_.empty())
        return;
    requests_[data_.ConsumeIntegralInRange<size_t>(0, requests_.size() - 1)]->cancel();
}

void IoctlScript::step_board() {
    const size_t b = data_.ConsumeIntegralInRange<size_t>(0, session_.boards() - 1);
    session_.board(b)->step(data_.ConsumeIntegralInRange(1u, 2u));
}

void IoctlScript::toggle_signal() {
    const size_t b = data_.ConsumeIntegralInRange<size_t>(0, session_.boards() - 1);
    signal_lost_[b] = !signal_lost_[b];
    session_.board(b)->set_signal(!signal_lost_[b]);
}

void IoctlScript::harvest_key(const OverlappedRequest& request) {
    if (request.code() != VELMCTL_GET_HANDLE || !request.succeeded() ||
        request.bytes() < sizeof(VELM_ANSWER_U32))
        return;
    VELM_ANSWER_U32 answer;
    std::memcpy(&answer, request.out().data(), sizeof(answer));
    for (Client& c : clients_)
        if (c.handle == request.handle())
            c.keys.push_back(answer.Value);
}

void IoctlScript::collect_ended() {
    std::erase_if(requests_, [this](const std::unique_ptr<OverlappedRequest>& r) {
        if (!r->wait(0))
            return false;
        r->check_ended();
        harvest_key(*r);
        return true;
    });
}

void IoctlScript::release_and_close(Client& client) {
    for (ULONG key : client.keys) {
        VELMCTL_MASK_REQUEST release{{0, key}, 0};
        std::vector<uint8_t> in(sizeof(release));
        std::memcpy(in.data(), &release, sizeof(release));
        OverlappedRequest request(OverlappedRequest::Kind::Control, VELMCTL_SET_ACCESS_MASK,
                                  std::move(in), sizeof(VELM_ANSWER));
        request.issue(client.handle);
        require(request.wait(kWaitMs), "releasing a key's flags did not end");
        request.check_ended();
    }
    CloseHandle(client.handle);
}

// Cancels what is still pending and waits for every request; one that never ends was lost by
// the driver or the kernel.
void IoctlScript::end_all_requests() {
    for (auto& r : requests_)
        r->cancel();
    for (auto& r : requests_) {
        require(r->wait(kWaitMs), "request not ended after cancel: " + r->describe());
        r->check_ended();
        harvest_key(*r);
    }
    requests_.clear();
}

} // namespace velm::fuzz
