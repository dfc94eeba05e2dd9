// A video input object: its adaptor's life from createInstance to delete, and its acquisitions.
#include "toolbox.h"

namespace velm::imaqhost {

// Ties an engine to the adaptor object that a loaded module makes for it. After construction,
// create must succeed before start, because start and stop call the adaptor. The engine tracks
// whether an acquisition runs, while open_ tracks the device, so stop can undo either one alone.
VideoInput::VideoInput(const LoadedAdaptor& adaptor, const DeviceInfo& device, std::string format)
    : loaded_(adaptor), engine_(std::make_unique<Engine>(device, std::move(format))) {}

// The listeners the adaptor registered go with the engine, after the adaptor.
VideoInput::~VideoInput() {
    // When create failed there is no device to close and nothing to delete.
    if (!adaptor_)
        return;
    stop();
    delete adaptor_;
}

bool VideoInput::create(std::string& error) {
    const DeviceInfo& device = engine_->device();
    const char* format = engine_->format_name().c_str();
    // The one engine serves as three of the arguments. The attributes are asked for before the
    // instance is made, with the same device and format.
    loaded_.module->get_device_attributes(&device, format, engine_.get(), engine_.get(),
                                          engine_.get());
    adaptor_ = loaded_.module->create_instance(engine_.get(), &device, format);
    if (!adaptor_) {
        error = "adaptor \"" + loaded_.name + "\" made no object for device " +
                std::to_string(device.getDeviceID());
        return false;
    }
    return true;
}

bool VideoInput::start(const Acquisition& acquisition, std::string& error) {
    if (!open_ && !adaptor_->openDevice()) {
        error = "the device did not open";
        return false;
    }
    // Stays set if the engine then fails to start, so a second try does not open the device again
    // and stop still closes it.
    open_ = true;
    if (!engine_->start(acquisition.frames, acquisition.interval)) {
        error = engine_->running() ? "the object is running already"
                                   : "the adaptor did not start the acquisition";
        return false;
    }
    return true;
}

bool VideoInput::wait(const Acquisition& acquisition) const {
    return engine_->wait_kept(acquisition.frames, acquisition.timeout);
}

void VideoInput::stop() {
    // The acquisition ends before its device is closed.
    if (engine_->running())
        engine_->stop();
    if (open_)
        adaptor_->closeDevice();
    open_ = false;
}

} // namespace velm::imaqhost
