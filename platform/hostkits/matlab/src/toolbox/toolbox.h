// The simulated toolbox: adaptors registered by path and named by their base name, the hardware
// they list until a reset, and video input objects made from an adaptor, a device and a format.
#pragma once

#include "velm/imaqkit/kit_host.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velm::imaqhost {

namespace kit = ::imaqkit;
using velm::imaqkit::DeviceInfo;
using velm::imaqkit::Engine;
using velm::imaqkit::FramePtr;
using velm::imaqkit::HardwareInfo;

// The per-user key that keeps the registered adaptors: value name the adaptor's name, data its
// path.
inline constexpr WCHAR kAdaptorsKey[] = u"Software\\Velmora\\ImaqHost\\Adaptors";

// An adaptor's name: the base name of its module in lower case, without the extension.
std::string adaptor_name(const std::string& path);

struct RegisteredAdaptor {
    std::string name;
    std::string path;
};
// Keeps the module's absolute path under its name; false with an error when it is no file or the
// registry refuses.
bool register_adaptor(const std::string& path, std::string& error);
std::vector<RegisteredAdaptor> registered_adaptors();

// A loaded adaptor module and its five exports. Unloading calls uninitializeAdaptor and frees the
// module.
class AdaptorModule {
public:
    static std::unique_ptr<AdaptorModule> load(const std::string& path, std::string& error);
    ~AdaptorModule();
    AdaptorModule(const AdaptorModule&) = delete;
    AdaptorModule& operator=(const AdaptorModule&) = delete;

    decltype(&::getAvailHW) get_avail_hw = nullptr;
    decltype(&::getDeviceAttributes) get_device_attributes = nullptr;
    decltype(&::createInstance) create_instance = nullptr;

private:
    AdaptorModule() = default;

    HMODULE module_ = nullptr;
    decltype(&::initializeAdaptor) initialize_ = nullptr;
    decltype(&::uninitializeAdaptor) uninitialize_ = nullptr;
    bool initialized_ = false;
};

// A registered adaptor as hwinfo found it. The hardware goes before the module.
struct LoadedAdaptor {
    std::string name;
    std::string path;
    std::string error; // why it did not load; no module nor hardware then
    std::unique_ptr<AdaptorModule> module;
    std::unique_ptr<HardwareInfo> hardware;
};

// What a started acquisition asks for.
struct Acquisition {
    uint64_t frames = 10;  // frames per trigger
    uint64_t interval = 1; // frame grab interval
    std::chrono::milliseconds timeout{10000};
};

// One video input object: an engine and the adaptor made for it. Deleting it stops a running
// acquisition, closes the device and deletes the adaptor.
class VideoInput {
public:
    VideoInput(const LoadedAdaptor& adaptor, const DeviceInfo& device, std::string format);
    ~VideoInput();
    VideoInput(const VideoInput&) = delete;
    VideoInput& operator=(const VideoInput&) = delete;

    // getDeviceAttributes and createInstance; false with an error when no adaptor was made.
    bool create(std::string& error);

    const LoadedAdaptor& loaded() const { return loaded_; }
    Engine& engine() { return *engine_; }
    kit::IAdaptor* adaptor() const { return adaptor_; }
    const std::string& format() const { return engine_->format_name(); }

    // Opens the device when it is not open, then starts the acquisition.
    bool start(const Acquisition& acquisition, std::string& error);
    // Waits for the frames the acquisition asked for; false at the time-out.
    bool wait(const Acquisition& acquisition) const;
    // Stops the acquisition and closes the device.
    void stop();

private:
    const LoadedAdaptor& loaded_;
    std::unique_ptr<Engine> engine_;
    kit::IAdaptor* adaptor_ = nullptr;
    bool open_ = false;
};

// A session of the toolbox. Destroying it resets it.
class Toolbox {
public:
    Toolbox() = default;
    ~Toolbox();
    Toolbox(const Toolbox&) = delete;
    Toolbox& operator=(const Toolbox&) = delete;

    // Loads the registered adaptors and lists their hardware, once until a reset.
    const std::vector<std::unique_ptr<LoadedAdaptor>>& hwinfo();
    // A video input object of the adaptor (by name, in any case), device and format (the default
    // when empty); NULL with an error when there is none.
    VideoInput* videoinput(const std::string& adaptor, int device_id, const std::string& format,
                           std::string& error);
    void remove(VideoInput* object);
    // Deletes every object, forgets the hardware and unloads every adaptor.
    void reset();

private:
    bool listed_ = false;
    std::vector<std::unique_ptr<LoadedAdaptor>> adaptors_;
    std::vector<std::unique_ptr<VideoInput>> objects_;
};

// The listing of hwinfo, as text for a person.
std::string hardware_listing(const std::vector<std::unique_ptr<LoadedAdaptor>>& adaptors);
// A hexadecimal frame type, "0x1030001".
std::string frame_type_text(int frame_type);

} // namespace velm::imaqhost
