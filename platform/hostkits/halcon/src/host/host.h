// The simulated acquisition host: it loads interface modules ("hAcq" + name, or a module's path),
// initialises each once through FGInit, and runs the acquisition operators on them: open, info,
// grab, grab start and asynchronous grab, set and get parameter, close. Open, close and info run
// one at a time under the host's lock; grabs run in parallel on any thread.
//
// Emulated asynchronous grabbing is this harness's own, not the interface's: with it on, a host
// thread grabs ahead through the interface's synchronous grab into a queue of images, and an
// asynchronous grab takes the oldest image from it, dropping those older than its MaxDelay.
#pragma once

#include "velm/halcon/host_library.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

// The record behind a process handle: one per operator call.
struct HAcqProcRecord {
    const char* operator_name;
};

namespace velm::halconhost {

// An operator's value: an integer, a double or a text.
using Value = std::variant<int64_t, double, std::string>;

// The images of one grab, freed with the object.
class Images {
public:
    Images() = default;
    ~Images() { clear(); }
    Images(Images&& other) noexcept : images_(std::exchange(other.images_, {})) {}
    Images& operator=(Images&& other) noexcept;

    const std::vector<HAcqImage>& images() const { return images_; }
    size_t size() const { return images_.size(); }
    const HAcqImage& operator[](size_t i) const { return images_[i]; }
    // Takes the images a grab made; planes left NULL are skipped.
    void adopt(const HAcqImage* images, size_t count);
    void clear();

private:
    std::vector<HAcqImage> images_;
};

// The fifteen values of the open operator, in the order of the defaults (HAcqDefault). Each is
// "default" until set; "default" and -1 take the interface's default.
struct OpenParams {
    std::array<Value, HACQ_NUM_DEFAULTS> values;

    OpenParams() { values.fill(std::string("default")); }
    OpenParams& set(HAcqDefault which, Value value) {
        values[which] = std::move(value);
        return *this;
    }
};

// A module and the class record its FGInit filled.
class InterfaceModule {
public:
    // Loads the interface `name` (a path when it holds a '/' or ends in ".so", else "hAcq" +
    // name, looked for as LoadLibraryW looks and then in the lib/ beside the program's bin/)
    // and calls FGInit. Nothing with an error and the host's error number when the module does
    // not load, has no FGInit, FGInit fails or the module announces another version.
    static std::unique_ptr<InterfaceModule> load(const std::string& name, int32_t host_version,
                                                 HAcqErr& result, std::string& error);
    ~InterfaceModule();
    InterfaceModule(const InterfaceModule&) = delete;
    InterfaceModule& operator=(const InterfaceModule&) = delete;

    int32_t version() const { return record_.v3.version; }
    // The class record's fields before the defaults, which both layouts share.
    HAcqClassV3& head() { return record_.v3; }
    const Hcpar* defaults() const;
    void* record() { return &record_; }

private:
    InterfaceModule() = default;

    HMODULE module_ = nullptr;
    union Record {
        HAcqClassV4 v4;
        HAcqClassV3 v3;
    } record_{};
};

class AsyncEmulator;

class Host {
public:
    using Handle = int64_t;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // A host of interface version 4 or 3: it refuses modules of the other version.
    explicit Host(int32_t version = 4);
    // Closes what is still open and unloads the modules.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    int32_t version() const { return version_; }

    // The harness's emulated asynchronous grabbing for handles opened from now on: `buffers`
    // images grabbed ahead at most, their age measured on `clock`, a grab waiting at most
    // `timeout` for an image.
    void emulate_async(bool on, size_t buffers = 4, Clock clock = {},
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // A failed open hands out no handle.
    HAcqErr open(const std::string& name, const OpenParams& params, Handle& handle);
    HAcqErr close(Handle handle);
    HAcqErr info(const std::string& name, int32_t query, std::string& text,
                 std::vector<Value>& values);
    HAcqErr grab(Handle handle, Images& images);
    HAcqErr grab_start(Handle handle, double max_delay);
    // max_delay in milliseconds, -1 for any age.
    HAcqErr grab_async(Handle handle, Images& images, double max_delay);
    HAcqErr set_param(Handle handle, const std::string& name, const std::vector<Value>& values);
    HAcqErr get_param(Handle handle, const std::string& name, std::vector<Value>& values);

    // Why the last load of an interface failed.
    const std::string& load_error() const { return load_error_; }
    // Images the emulation of a handle dropped for their age.
    uint64_t dropped(Handle handle) const;

private:
    struct Open;

    InterfaceModule* module(const std::string& name, HAcqErr& result);
    std::shared_ptr<Open> find(Handle handle) const;
    HAcqErr grab_now(Open& open, Images& images);
    AsyncEmulator* emulator(Open& open);

    const int32_t version_;
    std::mutex lock_; // open, close, info
    std::map<std::string, std::unique_ptr<InterfaceModule>> modules_;
    std::string load_error_;
    mutable std::mutex handles_lock_;
    std::map<Handle, std::shared_ptr<Open>> handles_;
    Handle next_handle_ = 1;
    struct Emulation {
        bool on = false;
        size_t buffers = 4;
        Clock clock;
        std::chrono::milliseconds timeout{5000};
    } emulation_;
};

// Grabs ahead on a thread of its own into at most `buffers` queued grabs; an image waits there
// until an asynchronous grab takes it or drops it for its age.
class AsyncEmulator {
public:
    using GrabFunction = std::function<HAcqErr(Images&)>;
    AsyncEmulator(GrabFunction grab, size_t buffers, Host::Clock clock);
    // Stops the thread after the grab it runs.
    ~AsyncEmulator();
    AsyncEmulator(const AsyncEmulator&) = delete;
    AsyncEmulator& operator=(const AsyncEmulator&) = delete;

    // The oldest queued grab no older than max_delay milliseconds (any age for a negative
    // value), waiting at most `timeout`. When none comes, the last grab's error, or
    // HACQ_ERR_TIMEOUT when the grabs did not fail.
    HAcqErr pop(Images& images, double max_delay, std::chrono::milliseconds timeout);
    uint64_t dropped() const;

private:
    struct Grabbed {
        Images images;
        std::chrono::steady_clock::time_point time;
    };
    void run();

    GrabFunction grab_;
    const size_t buffers_;
    Host::Clock clock_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Grabbed> queue_;
    HAcqErr last_error_ = HACQ_OK;
    uint64_t dropped_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace velm::halconhost
