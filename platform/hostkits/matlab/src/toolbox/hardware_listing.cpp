// hwinfo's listing for a person.
#include "toolbox.h"

#include <cstdio>

namespace velm::imaqhost {

// Formats toolbox data as text: a frame type in hexadecimal, and the adaptors with their devices
// and formats, indented by level. The listing only reads what a session has already gathered and
// loads nothing itself.
std::string frame_type_text(int frame_type) {
    // "0x", at most eight digits of a 32-bit value and the terminator take 11 characters.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", unsigned(frame_type));
    return text;
}

std::string hardware_listing(const std::vector<std::unique_ptr<LoadedAdaptor>>& adaptors) {
    std::string out;
    if (adaptors.empty())
        out += "no adaptor is registered\n";
    for (const auto& adaptor : adaptors) {
        out += "adaptor " + adaptor->name + " (" + adaptor->path + ")\n";
        // An adaptor without a module has no hardware either, so the loop must move on before
        // hardware is dereferenced.
        if (!adaptor->module) {
            out += "  not loaded: " + adaptor->error + "\n";
            continue;
        }
        if (adaptor->hardware->devices().empty())
            out += "  no device\n";
        for (const DeviceInfo* device : adaptor->hardware->devices()) {
            out += "  device " + std::to_string(device->getDeviceID()) + " \"" +
                   device->getDeviceName() + "\"\n";
            for (const imaqkit::DeviceFormat* format : device->formats()) {
                out += "    format " + std::to_string(format->getFormatID()) + " \"" +
                       format->getFormatName() + "\"";
                // The default is recognized by address, not by ID or name.
                if (format == device->default_format())
                    out += " (default)";
                if (format->getAdaptorData())
                    out += " with adaptor data";
                out += "\n";
            }
        }
    }
    return out;
}

} // namespace velm::imaqhost
