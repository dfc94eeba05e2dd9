// Devices and formats an adaptor describes in getAvailHW.
#include "velm/imaqkit/kit_host.h"

#include <algorithm>

namespace velm::imaqkit {

DeviceFormat::~DeviceFormat() {
    delete data_;
}

// The format owns the data and deletes what it held before. Setting the same pointer again must
// change nothing, or the data would be deleted while still in use; null just drops the old data.
void DeviceFormat::setAdaptorData(kit::IMAQInterface* data) {
    if (data == data_)
        return;
    delete data_;
    data_ = data;
}

kit::IDeviceFormat* DeviceInfo::createDeviceFormat(int identifier, const char* name) {
    if (!name)
        return nullptr;
    // The vector holds pointers to the formats, so the returned address stays good as more are
    // created.
    return created_.emplace_back(std::make_unique<DeviceFormat>(identifier, name)).get();
}

// Formats this device made, each added once.
bool DeviceInfo::addDeviceFormat(kit::IDeviceFormat* format, bool isDefault) {
    // The pointer is only compared, not followed, until it is known to be one of this device's
    // own.
    auto made = std::find_if(created_.begin(), created_.end(),
                             [&](const auto& f) { return f.get() == format; });
    if (!format || made == created_.end() ||
        std::find(added_.begin(), added_.end(), format) != added_.end())
        return false;
    added_.push_back(made->get());
    // A later default replaces an earlier one. Without isDefault the default is left as it was,
    // even for the first format added.
    if (isDefault)
        default_ = made->get();
    return true;
}

kit::IDeviceFormat* DeviceInfo::getDeviceFormat(const char* name) const {
    return name ? format(name) : nullptr;
}

// Sees added formats only. Adding does not compare names, so of two formats with one name the
// first added is found.
DeviceFormat* DeviceInfo::format(std::string_view name) const {
    for (DeviceFormat* f : added_)
        if (name == f->getFormatName())
            return f;
    return nullptr;
}

HardwareInfo::~HardwareInfo() = default;

kit::IDeviceInfo* HardwareInfo::createDeviceInfo(int identifier, const char* name) {
    if (!name)
        return nullptr;
    return created_.emplace_back(std::make_unique<DeviceInfo>(identifier, name)).get();
}

// Devices this object made, each added once, with identifiers of their own.
bool HardwareInfo::addDevice(kit::IDeviceInfo* device) {
    auto made = std::find_if(created_.begin(), created_.end(),
                             [&](const auto& d) { return d.get() == device; });
    // Null and foreign pointers are ruled out before getDeviceID() is called. A second device with
    // ID 1 is refused because device(1) finds the first; it remains owned by created_ but is not
    // listed.
    if (!device || made == created_.end() || this->device(device->getDeviceID()))
        return false;
    added_.push_back(made->get());
    return true;
}

// Looks through the added devices only, which also lets addDevice() use it as its test for a
// duplicate ID.
DeviceInfo* HardwareInfo::device(int id) const {
    for (DeviceInfo* d : added_)
        if (d->getDeviceID() == id)
            return d;
    return nullptr;
}

} // namespace velm::imaqkit
