// The operators: open, close and info under the host's lock, grabs on the caller's thread.
#include "open_handle.h"
#include "open_values.h"

namespace velm::halconhost {

// The version is fixed for the host's life. Each module load compares against it, so one Host
// never mixes modules of versions 3 and 4.
Host::Host(int32_t version) : version_(version) {}

Host::~Host() {
    // The handles are copied out first because close() takes handles_lock_ itself and erases from
    // handles_. Calling it inside this loop would deadlock on the mutex and invalidate the
    // iterator.
    std::vector<Handle> open;
    {
        std::lock_guard guard(handles_lock_);
        for (const auto& entry : handles_)
            open.push_back(entry.first);
    }
    for (Handle handle : open)
        close(handle);
    // Modules go last: each Open keeps a plain pointer to its module, and close() still calls
    // through it.
    std::lock_guard guard(lock_);
    modules_.clear();
}

void Host::emulate_async(bool on, size_t buffers, Clock clock, std::chrono::milliseconds timeout) {
    std::lock_guard guard(lock_);
    if (!clock)
        clock = [] { return std::chrono::steady_clock::now(); };
    // Zero buffers becomes 1, since the emulator's thread waits for queue_.size() < buffers_,
    // which a limit of 0 would never satisfy.
    emulation_ = Emulation{on, buffers ? buffers : 1, std::move(clock), timeout};
}

// Locked by the caller (lock_).
InterfaceModule* Host::module(const std::string& name, HAcqErr& result) {
    result = HACQ_OK;
    // Modules are cached under the name exactly as given, so FGInit runs once per name. A failed
    // load stores nothing, and the next call tries again.
    if (auto found = modules_.find(name); found != modules_.end())
        return found->second.get();
    auto loaded = InterfaceModule::load(name, version_, result, load_error_);
    if (!loaded)
        return nullptr;
    // The map owns the module through a unique_ptr, so the returned pointer stays valid as the map
    // grows, until the destructor clears it.
    return (modules_[name] = std::move(loaded)).get();
}

HAcqErr Host::open(const std::string& name, const OpenParams& params, Handle& handle) {
    std::lock_guard guard(lock_);
    HAcqErr result = HACQ_OK;
    InterfaceModule* loaded = module(name, result);
    if (!loaded)
        return result;
    HAcqClassV3& head = loaded->head();
    // With max_instances at 2 and two handles open, a third open ends here, before the module is
    // asked for an instance.
    if (head.open_instances >= head.max_instances)
        return HACQ_ERR_INSTANCE_LIMIT;
    HAcqProcRecord proc{"open_framegrabber"};
    int32_t slot = -1;
    HAcqInstance* instance = head.request_instance(&proc, &slot);
    if (!instance)
        return HACQ_ERR_OPEN;
    if ((result = fill_instance(*instance, params, loaded->defaults())) != HACQ_OK)
        return result;
    if ((result = head.open(&proc, instance)) != HACQ_OK)
        return result;
    // Counted only once the module's open succeeded; close() takes it back.
    ++head.open_instances;
    auto open = std::make_shared<Open>();
    open->module = loaded;
    open->instance = instance;
    // A copy, so a later emulate_async() leaves this handle's settings as they are.
    open->emulation = emulation_;
    // Lock order is lock_ first, then handles_lock_, here and in close(). Taking them the other
    // way round could deadlock.
    std::lock_guard handles_guard(handles_lock_);
    // Handles count up from 1 and are not reused, so a stale handle finds nothing rather than
    // another open.
    handle = next_handle_++;
    handles_[handle] = std::move(open);
    return HACQ_OK;
}

HAcqErr Host::close(Handle handle) {
    std::lock_guard guard(lock_);
    std::shared_ptr<Open> open;
    {
        std::lock_guard handles_guard(handles_lock_);
        auto found = handles_.find(handle);
        if (found == handles_.end())
            return HACQ_ERR_PARAMETER;
        // Once erased, the handle is unknown to new calls, and a second close gets
        // HACQ_ERR_PARAMETER. Grabs that found it earlier hold their own shared_ptr, so the Open
        // outlives them.
        open = std::move(found->second);
        handles_.erase(found);
    }
    {
        std::lock_guard emulator_guard(open->emulator_lock);
        // Set before the reset, so that emulator() can't start a new thread for a handle that is
        // closing.
        open->closed = true;
        open->emulator.reset();
    }
    // Waits for running grabs to leave. It must follow the emulator's reset, which joins a thread
    // that takes this lock shared for its grabs; holding it exclusively during the join would
    // deadlock.
    std::unique_lock use(open->use);
    HAcqProcRecord proc{"close_framegrabber"};
    HAcqClassV3& head = open->module->head();
    const HAcqErr result = head.close(&proc, open->instance);
    --head.open_instances;
    return result;
}

HAcqErr Host::info(const std::string& name, int32_t query, std::string& text,
                   std::vector<Value>& values) {
    std::lock_guard guard(lock_);
    text.clear();
    values.clear();
    HAcqErr result = HACQ_OK;
    InterfaceModule* loaded = module(name, result);
    if (!loaded)
        return result;
    HAcqProcRecord proc{"info_framegrabber"};
    const char* info = nullptr;
    Hcpar* list = nullptr;
    int32_t count = 0;
    result = loaded->head().info(&proc, query, &info, &list, &count);
    if (result == HACQ_OK) {
        text = info ? info : "";
        // The values are copied out of the module's list, which is freed below. A type other than
        // integer or double is read as text, and a null text becomes an empty one.
        for (int32_t i = 0; list && i < count; ++i) {
            const Hcpar& par = list[i];
            if (par.type == HACQ_PAR_INT)
                values.emplace_back(par.par.l);
            else if (par.type == HACQ_PAR_DOUBLE)
                values.emplace_back(par.par.d);
            else
                values.emplace_back(std::string(par.par.s ? par.par.s : ""));
        }
    }
    velm::halcon::free_memory(list);
    return result;
}

std::shared_ptr<Host::Open> Host::find(Handle handle) const {
    std::lock_guard guard(handles_lock_);
    auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : found->second;
}

namespace {

// What a grab made is the caller's on success; on failure its images are freed here.
HAcqErr take_images(HAcqErr result, const HAcqImage (&made)[HACQ_MAX_GRAB_IMAGES], int32_t count,
                    Images& images) {
    // The count is only checked for range. Which images exist is decided by their planes, so all
    // slots are adopted, and on failure the destructor of `grabbed` frees even a partly filled
    // set.
    if (result == HACQ_OK && (count < 0 || count > HACQ_MAX_GRAB_IMAGES))
        result = HACQ_ERR_PARAMETER;
    Images grabbed;
    grabbed.adopt(made, HACQ_MAX_GRAB_IMAGES);
    if (result == HACQ_OK)
        images = std::move(grabbed);
    return result;
}

} // namespace

// Called with the handle's use held shared.
HAcqErr Host::grab_now(Open& open, Images& images) {
    // close() sets this flag before it waits for the exclusive lock, so a grab that gets its
    // shared lock only afterwards stops here.
    if (open.closed)
        return HACQ_ERR_PARAMETER;
    // Zeroed so that slots the module leaves untouched have NULL planes, which adopt() skips.
    HAcqImage made[HACQ_MAX_GRAB_IMAGES] = {};
    int32_t count = 0;
    HAcqProcRecord proc{"grab_image"};
    const HAcqErr result = open.module->head().grab(&proc, open.instance, made, &count);
    return take_images(result, made, count, images);
}

HAcqErr Host::grab(Handle handle, Images& images) {
    images.clear();
    std::shared_ptr<Open> open = find(handle);
    if (!open)
        return HACQ_ERR_PARAMETER;
    std::shared_lock use(open->use);
    return grab_now(*open, images);
}

// The emulator of an open handle, started on first use; NULL once the handle closes.
AsyncEmulator* Host::emulator(Open& open) {
    std::lock_guard guard(open.emulator_lock);
    if (!open.emulator && !open.closed) {
        // A plain pointer, because the Open owns the emulator: a shared_ptr in the lambda would
        // form a cycle and keep both alive.
        Open* target = &open;
        open.emulator = std::make_unique<AsyncEmulator>(
            [this, target](Images& images) {
                std::shared_lock use(target->use);
                return grab_now(*target, images);
            },
            open.emulation.buffers, open.emulation.clock);
    }
    return open.emulator.get();
}

HAcqErr Host::grab_start(Handle handle, double max_delay) {
    std::shared_ptr<Open> open = find(handle);
    if (!open)
        return HACQ_ERR_PARAMETER;
    // Under emulation max_delay is not used here; starting the thread is enough, and the age limit
    // applies when grab_async() pops.
    if (open->emulation.on)
        return emulator(*open) ? HACQ_OK : HACQ_ERR_PARAMETER;
    std::shared_lock use(open->use);
    if (open->closed)
        return HACQ_ERR_PARAMETER;
    HAcqProcRecord proc{"grab_image_start"};
    return open->module->head().grab_start(&proc, open->instance, max_delay);
}

HAcqErr Host::grab_async(Handle handle, Images& images, double max_delay) {
    images.clear();
    std::shared_ptr<Open> open = find(handle);
    if (!open)
        return HACQ_ERR_PARAMETER;
    if (open->emulation.on) {
        AsyncEmulator* emulation = emulator(*open);
        // With max_delay 100, a queued grab 150 ms old is dropped and counted, and the next one is
        // tried.
        return emulation ? emulation->pop(images, max_delay, open->emulation.timeout)
                         : HACQ_ERR_PARAMETER;
    }
    std::shared_lock use(open->use);
    if (open->closed)
        return HACQ_ERR_PARAMETER;
    HAcqImage made[HACQ_MAX_GRAB_IMAGES] = {};
    int32_t count = 0;
    HAcqProcRecord proc{"grab_image_async"};
    const HAcqErr result =
        open->module->head().grab_async(&proc, open->instance, made, &count, max_delay);
    return take_images(result, made, count, images);
}

uint64_t Host::dropped(Handle handle) const {
    std::shared_ptr<Open> open = find(handle);
    if (!open)
        return 0;
    std::lock_guard guard(open->emulator_lock);
    // Zero also when no emulated grab has started the thread yet.
    return open->emulator ? open->emulator->dropped() : 0;
}

} // namespace velm::halconhost
