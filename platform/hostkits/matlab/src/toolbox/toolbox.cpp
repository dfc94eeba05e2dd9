// The toolbox session: hardware listed once until a reset, video input objects and the reset.
#include "toolbox.h"

#include <algorithm>
#include <strings.h>

namespace velm::imaqhost {

// Keeps one session's adaptors and video input objects. The first listing loads the registered
// modules and asks each for its hardware; videoinput looks up adaptor, device and format in that
// list and builds an object on them. Objects depend on the adaptors, so a reset, which destruction
// also runs, deletes the objects first.
Toolbox::~Toolbox() {
    reset();
}

// Adaptors registered after the first listing wait for the next reset.
const std::vector<std::unique_ptr<LoadedAdaptor>>& Toolbox::hwinfo() {
    if (listed_)
        return adaptors_;
    // A flag rather than a test for an empty list, so that finding no adaptor also counts as
    // listed.
    listed_ = true;
    for (const RegisteredAdaptor& registered : registered_adaptors()) {
        auto adaptor = std::make_unique<LoadedAdaptor>();
        adaptor->name = registered.name;
        adaptor->path = registered.path;
        adaptor->module = AdaptorModule::load(registered.path, adaptor->error);
        if (adaptor->module) {
            adaptor->hardware = std::make_unique<HardwareInfo>();
            adaptor->module->get_avail_hw(adaptor->hardware.get());
        }
        // An adaptor that failed to load is kept too, so that its error can be shown by the
        // listing and by videoinput.
        adaptors_.push_back(std::move(adaptor));
    }
    return adaptors_;
}

VideoInput* Toolbox::videoinput(const std::string& adaptor, int device_id,
                                const std::string& format, std::string& error) {
    hwinfo();
    auto loaded = std::find_if(adaptors_.begin(), adaptors_.end(), [&](const auto& a) {
        return strcasecmp(a->name.c_str(), adaptor.c_str()) == 0;
    });
    if (loaded == adaptors_.end()) {
        error = "no adaptor \"" + adaptor + "\" is registered";
        return nullptr;
    }
    if (!(*loaded)->module) {
        error = "adaptor \"" + adaptor + "\": " + (*loaded)->error;
        return nullptr;
    }
    const DeviceInfo* device = (*loaded)->hardware->device(device_id);
    if (!device) {
        error = "adaptor \"" + adaptor + "\" has no device " + std::to_string(device_id);
        return nullptr;
    }
    // An empty name takes the device's default format. If that is null, the error below shows an
    // empty format name.
    const imaqkit::DeviceFormat* chosen =
        format.empty() ? device->default_format() : device->format(format);
    if (!chosen) {
        error = "device " + std::to_string(device_id) + " has no format \"" + format + "\"";
        return nullptr;
    }
    // The object keeps a reference to the LoadedAdaptor, which lives on the heap behind a
    // unique_ptr and so does not move when the vector does.
    auto object = std::make_unique<VideoInput>(**loaded, *device, chosen->getFormatName());
    if (!object->create(error))
        return nullptr;
    // The session owns the object; the returned pointer is good until remove or reset.
    return objects_.emplace_back(std::move(object)).get();
}

void Toolbox::remove(VideoInput* object) {
    auto found = std::find_if(objects_.begin(), objects_.end(),
                              [&](const auto& o) { return o.get() == object; });
    if (found != objects_.end())
        objects_.erase(found);
}

void Toolbox::reset() {
    // Deleting an object calls into its adaptor's module, so this must come before the modules are
    // unloaded.
    objects_.clear();
    adaptors_.clear();
    listed_ = false;
}

} // namespace velm::imaqhost
