/*
 * Plays one fuzz input as a script of up to 48 steps on a session that outlives it: opening and
 * closing handles, sending requests, and moving the simulated boards. Requests that are not waited
 * for stay in requests_ and are polled after each step. What ended requests answer (keys, a frame
 * size, frame numbers) is stored by harvest() and used to build later requests that the driver can
 * accept. Choices are drawn from the input in call order, so reordering the draws changes what a
 * saved input does. At the end, requests finish before handles close, and lost signals are
 * restored.
 */
#include "ioctl_script.h"

#include "fuzz_check.h"
#include "ioctl_codes.h"
#include "velm_ioctl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velm::fuzz {
namespace {

constexpr size_t kMaxSteps = 48;
constexpr size_t kMaxClients = 4;
// Checked once per step by pick_client(), so a step that sends several requests can pass it: with
// 31 stored, set_up_grabbing() may add three and reach 34.
constexpr size_t kMaxRequests = 32;
constexpr DWORD kWaitMs = 10000;
// Bounds the memory a script asks for: at 4 frames of 4 MiB, one image buffer is at most 16 MiB.
constexpr ULONG kMaxFrameBytes = 4 << 20;
// The last entry, 0, is a marker that makes take_flags() draw a random mask instead.
constexpr ULONG kFlagChoices[] = {VELM_ACCESS_DMA0,
                                  VELM_ACCESS_DMA1,
                                  VELM_ACCESS_DMA0 | VELM_ACCESS_DMA1,
                                  VELM_ACCESS_TESTER,
                                  VELM_ACCESS_TESTER | VELM_ACCESS_DMA0,
                                  VELM_ACCESS_UART,
                                  0};

// Writes the whole value or nothing, so an input drawn too short for a header field is left as it
// is and not overrun.
template <class T> void put(std::vector<uint8_t>& bytes, size_t at, const T& value) {
    if (at + sizeof(value) <= bytes.size())
        std::memcpy(bytes.data() + at, &value, sizeof(value));
}

ULONG frame_memory_code(bool image, unsigned channel) {
    if (image)
        return channel ? VELMCTL_DMA_SET_IMAGE_BUFFER_1 : VELMCTL_DMA_SET_IMAGE_BUFFER_0;
    return channel ? VELMCTL_DMA_SET_BUFFER_DATA_1 : VELMCTL_DMA_SET_BUFFER_DATA_0;
}

} // namespace

// The signal marks start as false for each board, matching the state run() restores at its end.
IoctlScript::IoctlScript(DriverSession& session, const uint8_t* data, size_t size)
    : session_(session), data_(data, size), signal_lost_(session.boards(), false),
      trace_(std::getenv("VELM_FUZZ_TRACE") != nullptr) {}

IoctlScript::~IoctlScript() = default;

void IoctlScript::run() {
    // Every script starts with a handle on a main path. An empty input still gets this far, with
    // the provider returning the lowest value, board 0; the loop then does not run.
    open_client(false);
    for (size_t n = 0; n < kMaxSteps && data_.remaining_bytes() > 0; ++n)
        step();
    // Has to come before the clients are closed: cancelling needs the open handle, and a key
    // answered only now must reach its client's list so that close_client() releases it.
    end_all_requests();
    while (!clients_.empty())
        close_client(clients_.size() - 1);
    end_all_requests();
    // The boards are shared with the next input, which must not begin with a signal this one took
    // away.
    for (size_t b = 0; b < signal_lost_.size(); ++b)
        if (signal_lost_[b])
            session_.board(b)->set_signal(true);
}

void IoctlScript::step() {
    // Ten values have a step of their own; the other six, 10 to 15, send a random control request.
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
    case 6:
        take_flags();
        break;
    case 7:
        set_up_grabbing();
        break;
    case 8:
        lock_or_free();
        break;
    case 9:
        register_event();
        break;
    default:
        send_random_control();
        break;
    }
    // Runs after each step so that keys and sizes answered meanwhile are available to the next
    // one.
    collect_ended();
}

void IoctlScript::open_client(bool uart) {
    // At the limit the step is dropped without drawing a board.
    if (clients_.size() >= kMaxClients)
        return;
    const size_t board = data_.ConsumeIntegralInRange<size_t>(0, session_.boards() - 1);
    // The board number wraps around the UART paths: board 3 with two paths uses path 1. Without
    // any UART path the main path is opened instead.
    const auto& uart_paths = session_.uart_paths();
    const std::u16string& path = uart && !uart_paths.empty() ? uart_paths[board % uart_paths.size()]
                                                             : session_.main_path(board);
    HANDLE h = open_overlapped(path);
    // A failed open is not an error here; the script goes on with the clients it has.
    if (h != INVALID_HANDLE_VALUE)
        clients_.push_back({h, {}});
}

// Requests sent through this handle remain in requests_ and are collected there. Erasing moves the
// later clients down, so no Client pointer or reference may be held across this call.
void IoctlScript::close_client(size_t index) {
    release_and_close(clients_[index]);
    clients_.erase(clients_.begin() + static_cast<ptrdiff_t>(index));
}

// Returns null when there is no client or too many requests are stored, and callers then skip
// their step. The pointer is good only until clients_ changes.
IoctlScript::Client* IoctlScript::pick_client() {
    if (clients_.empty() || requests_.size() >= kMaxRequests)
        return nullptr;
    return &clients_[data_.ConsumeIntegralInRange<size_t>(0, clients_.size() - 1)];
}

// The newest key, since harvest() appends; set-up steps rely on this to use the key they have just
// asked for.
ULONG IoctlScript::own_key(const Client& client) {
    return client.keys.empty() ? VELM_KEY_NONE : client.keys.back();
}

VELMCTL_HEADER IoctlScript::own_header(const Client& client) {
    return {static_cast<UCHAR>(data_.ConsumeBool()), own_key(client)};
}

// Half of the draws pick one of the client's own keys. The rest try 0, no key, a random value or
// the newest key of a drawn client, which may be the same one.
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
        return own_key(other);
    }
    default:
        if (client.keys.empty())
            return VELM_KEY_NONE;
        return client.keys[data_.ConsumeIntegralInRange<size_t>(0, client.keys.size() - 1)];
    }
}

std::vector<uint8_t> IoctlScript::random_input(ULONG code, const Client& client) {
    // The provider may return fewer bytes than asked for near the end of the input; the remainder
    // stays zero.
    std::vector<uint8_t> in(pick_in_size(data_, code));
    std::vector<uint8_t> payload = data_.ConsumeBytes<uint8_t>(in.size());
    std::copy(payload.begin(), payload.end(), in.begin());
    // Seven times in eight a plausible header is laid over the random bytes, so that the request
    // gets beyond the key check more often. The channel is then 0 or a random byte.
    if (data_.ConsumeIntegralInRange(0, 7) != 0) {
        const UCHAR chnl = data_.ConsumeBool() ? data_.ConsumeIntegral<UCHAR>() : 0;
        put(in, offsetof(VELMCTL_HEADER, Chnl), chnl);
        put(in, offsetof(VELMCTL_HEADER, Handle), pick_key(client));
    }
    // Comes last, because a later change to the buffer could bring back a register offset that
    // must not be written.
    confine_register_write(code, in);
    return in;
}

OverlappedRequest& IoctlScript::send(Client& client, ULONG code, std::vector<uint8_t> in,
                                     size_t out_size, const std::vector<uint8_t>& out_content,
                                     OverlappedRequest::Output output) {
    // Each request is allocated on its own because its OVERLAPPED must keep its address while in
    // flight, even when the vector grows. The returned reference ends when the request is
    // collected.
    requests_.push_back(std::make_unique<OverlappedRequest>(
        OverlappedRequest::Kind::Control, code, std::move(in), out_size, out_content, output));
    requests_.back()->issue(client.handle);
    return *requests_.back();
}

// Harvests before returning, so the caller can use a new key or frame size in its next statement.
// The request never enters requests_.
void IoctlScript::send_and_wait(Client& client, ULONG code, std::vector<uint8_t> in,
                                size_t out_size) {
    OverlappedRequest request(OverlappedRequest::Kind::Control, code, std::move(in), out_size);
    request.issue(client.handle);
    require(request.wait(kWaitMs), [&] { return "a request did not end: " + request.describe(); });
    request.check_ended();
    harvest(request);
}

void IoctlScript::send_random_control() {
    Client* client = pick_client();
    if (!client)
        return;
    const ULONG code = pick_code(data_);
    std::vector<uint8_t> in = random_input(code, *client);
    // frame_bytes_ is 0 until a prepare request has answered a usable size; whole-frame sizes are
    // not drawn before that.
    const size_t out = pick_out_size(data_, code, frame_bytes_);
    send(*client, code, std::move(in), out, data_.ConsumeBytes<uint8_t>(out));
}

void IoctlScript::take_flags() {
    Client* client = pick_client();
    if (!client)
        return;
    const UCHAR chnl = data_.ConsumeBool();
    const bool another_key = data_.ConsumeBool();
    // If the driver refuses a key, the mask request is still sent, with an older key or
    // VELM_KEY_NONE.
    if (client->keys.empty() || another_key)
        send_and_wait(*client, VELMCTL_GET_HANDLE, bytes_of(VELMCTL_HEADER{chnl, VELM_KEY_NONE}),
                      sizeof(VELM_ANSWER_U32));
    ULONG mask = kFlagChoices[data_.ConsumeIntegralInRange<size_t>(0, std::size(kFlagChoices) - 1)];
    if (mask == 0)
        mask = data_.ConsumeIntegral<ULONG>();
    send_and_wait(*client, VELMCTL_SET_ACCESS_MASK,
                  bytes_of(VELMCTL_MASK_REQUEST{{chnl, own_key(*client)}, mask}),
                  sizeof(VELM_ANSWER));
}

// Prepare, frame memory in whole frames and the buffer-data array, then start or snap.
void IoctlScript::set_up_grabbing() {
    Client* client = pick_client();
    if (!client)
        return;
    const UCHAR channel = data_.ConsumeBool();
    // One time in four no key is taken, and the steps below run with whatever key the client
    // already has, or none, and perhaps without the flag.
    if (data_.ConsumeIntegralInRange(0, 3) != 3) { // a key of its own with the channel's flag
        send_and_wait(*client, VELMCTL_GET_HANDLE, bytes_of(VELMCTL_HEADER{channel, VELM_KEY_NONE}),
                      sizeof(VELM_ANSWER_U32));
        const ULONG flag = channel ? VELM_ACCESS_DMA1 : VELM_ACCESS_DMA0;
        send_and_wait(*client, VELMCTL_SET_ACCESS_MASK,
                      bytes_of(VELMCTL_MASK_REQUEST{{channel, own_key(*client)}, flag}),
                      sizeof(VELM_ANSWER));
    }
    // Built only after the key request was harvested, otherwise it would carry the previous key.
    const VELMCTL_HEADER header{channel, own_key(*client)};
    VELMCTL_PREPARE_REQUEST prepare{header,
                                    data_.ConsumeIntegralInRange<UCHAR>(0, 3),
                                    data_.ConsumeBool(),
                                    data_.ConsumeBool(),
                                    {}};
    // Discretes was zeroed above, so an input that runs out leaves zeros and not indeterminate
    // bytes.
    data_.ConsumeData(prepare.Discretes, sizeof(prepare.Discretes));
    send_and_wait(*client, VELMCTL_DMA_PREPARE_GRABBING, bytes_of(prepare),
                  sizeof(VELM_ANSWER_U32));
    // The size may also come from an earlier prepare in this script, so a refused prepare does not
    // always end the step here.
    if (frame_bytes_ == 0)
        return;
    const size_t frames = data_.ConsumeIntegralInRange<size_t>(1, 4);
    send(*client, frame_memory_code(true, channel), {}, frames * frame_bytes_, {},
         OverlappedRequest::Output::AsLeft);
    // One record per frame keeps both buffers in step: 3 frames of 1000 bytes give a 3000-byte
    // image buffer and 3 records.
    const size_t records = frames * sizeof(DMA_BUFFER_DATA);
    send(*client, frame_memory_code(false, channel), {}, records,
         data_.ConsumeBytes<uint8_t>(records));
    // Snapping is tried on channel 0 only, one time in four, and takes the place of the start
    // request.
    if (channel == 0 && data_.ConsumeIntegralInRange(0, 3) == 3) {
        send(*client, VELMCTL_DMA_SNAP_IMAGE_0, {},
             data_.ConsumeIntegralInRange<size_t>(1, 2) * frame_bytes_, {},
             OverlappedRequest::Output::AsLeft);
        return;
    }
    // Three times in four the value is 0; otherwise it is any 32-bit number.
    const ULONG skip = data_.ConsumeIntegralInRange(0, 3) == 3 ? data_.ConsumeIntegral<ULONG>() : 0;
    send_and_wait(*client, VELMCTL_DMA_START_GRABBING, bytes_of(VELMCTL_U32_REQUEST{header, skip}),
                  sizeof(VELM_ANSWER));
}

void IoctlScript::lock_or_free() {
    Client* client = pick_client();
    if (!client)
        return;
    const VELMCTL_HEADER header = own_header(*client);
    if (data_.ConsumeBool()) {
        send(*client, VELMCTL_DMA_LOCK_BUFFER, bytes_of(header), sizeof(VELM_ANSWER_BUFFER_DATA));
        return;
    }
    ULONG index = data_.ConsumeIntegral<ULONG>();
    // Numbers stay in the list after use, so the same frame can be freed twice, or freed without
    // being locked any more.
    if (!frame_numbers_.empty() && data_.ConsumeBool())
        index = frame_numbers_[data_.ConsumeIntegralInRange<size_t>(0, frame_numbers_.size() - 1)];
    send(*client, VELMCTL_DMA_FREE_BUFFER, bytes_of(VELMCTL_U32_REQUEST{header, index}),
         sizeof(VELM_ANSWER));
}

void IoctlScript::register_event() {
    Client* client = pick_client();
    if (!client)
        return;
    const VELMCTL_HEADER header = own_header(*client);
    ULONG64 event = data_.ConsumeIntegral<ULONG64>();
    // Half of the time the random value is replaced by a real event of the session, so both bad
    // and usable handles are registered.
    if (data_.ConsumeBool())
        event = reinterpret_cast<uintptr_t>(session_.event(data_.ConsumeIntegral<uint8_t>()));
    send(*client, VELMCTL_SET_CAMERA_EVENT, bytes_of(VELMCTL_EVENT_REQUEST{header, event}),
         sizeof(VELM_ANSWER));
}

void IoctlScript::send_read_write(bool read) {
    Client* client = pick_client();
    if (!client)
        return;
    const size_t size = data_.ConsumeIntegralInRange<size_t>(0, 300);
    std::vector<uint8_t> in = read ? std::vector<uint8_t>() : data_.ConsumeBytes<uint8_t>(size);
    auto kind = read ? OverlappedRequest::Kind::Read : OverlappedRequest::Kind::Write;
    // The code is 0 because ReadFile and WriteFile do not use it. A read has only an output
    // buffer, a write only an input.
    requests_.push_back(
        std::make_unique<OverlappedRequest>(kind, 0, std::move(in), read ? size : 0));
    requests_.back()->issue(client->handle);
}

void IoctlScript::cancel_one() {
    if (requests_.empty())
        return;
    // The request stays in requests_ until collect_ended() or end_all_requests() sees it end; for
    // one that has already ended, nothing happens.
    requests_[data_.ConsumeIntegralInRange<size_t>(0, requests_.size() - 1)]->cancel();
}

void IoctlScript::step_board() {
    const size_t b = data_.ConsumeIntegralInRange<size_t>(0, session_.boards() - 1);
    if (data_.ConsumeBool())
        session_.board(b)->step(data_.ConsumeIntegralInRange(1u, 2u));
    else
        session_.board(b)->step_audio_blocks(data_.ConsumeIntegralInRange(1u, 4u));
}

void IoctlScript::toggle_signal() {
    const size_t b = data_.ConsumeIntegralInRange<size_t>(0, session_.boards() - 1);
    // The mark is kept per board so that run() knows which signals to switch back on.
    signal_lost_[b] = !signal_lost_[b];
    session_.board(b)->set_signal(!signal_lost_[b]);
}

// Runs after check_ended(), for requests of either list or waited for directly. A failed or too
// short answer stores nothing.
void IoctlScript::harvest(const OverlappedRequest& request) {
    if (trace_)
        std::fprintf(stderr, "ended: %s\n", request.describe().c_str());
    VELM_ANSWER_U32 value;
    VELM_ANSWER_BUFFER_DATA locked;
    switch (request.code()) {
    case VELMCTL_GET_HANDLE:
        if (request.answer(value))
            for (Client& c : clients_)
                if (c.handle == request.handle())
                    c.keys.push_back(ULONG{value.Value}); // a copy: the record is packed
        break;
    case VELMCTL_DMA_PREPARE_GRABBING:
        // A size of 0 or above 4 MiB is ignored and the previous one stays in use.
        if (request.answer(value) && value.Value > 0 && value.Value <= kMaxFrameBytes)
            frame_bytes_ = value.Value;
        break;
    case VELMCTL_DMA_LOCK_BUFFER:
        if (request.answer(locked))
            frame_numbers_.push_back(ULONG{locked.Data.buff_index});
        break;
    default:
        break;
    }
}

void IoctlScript::collect_ended() {
    std::erase_if(requests_, [this](const std::unique_ptr<OverlappedRequest>& r) {
        // A time-out of 0 polls, so requests still in flight do not hold up the script. Erasing an
        // ended one returns its buffer and event to the pools.
        if (!r->wait(0))
            return false;
        r->check_ended();
        harvest(*r);
        return true;
    });
}

void IoctlScript::release_and_close(Client& client) {
    // The keys go back through the handle they were obtained on, so it must still be open.
    for (ULONG key : client.keys)
        release_key(client.handle, key);
    CloseHandle(client.handle);
}

// Cancels what is still pending and waits for every request; one that never ends was lost by
// the driver or the kernel.
void IoctlScript::end_all_requests() {
    // All are cancelled before the first wait, so that no request is waited for while another it
    // may depend on is still uncancelled.
    for (auto& r : requests_)
        r->cancel();
    for (auto& r : requests_) {
        require(r->wait(kWaitMs),
                [&] { return "request not ended after cancel: " + r->describe(); });
        r->check_ended();
        harvest(*r);
    }
    requests_.clear();
}

} // namespace velm::fuzz
