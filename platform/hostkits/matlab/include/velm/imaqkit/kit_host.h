// The toolbox's side of the adaptor kit: the objects it hands to an adaptor module, with what a
// host reads from them, and the accounting of kit memory.
#pragma once

#include "imaqkit.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velm::imaqkit {

namespace kit = ::imaqkit;

struct Allocations {
    size_t blocks = 0;
    size_t bytes = 0;
};
// Kit memory not yet freed.
VELM_API Allocations outstanding_allocations();
// While set, imaqmalloc answers NULL (a seam for tests of allocation failures).
VELM_API void refuse_allocations(bool refuse);

// Bytes a pixel of a kit frame type, 0 for a type the kit does not know.
VELM_API int bytes_per_pixel(int frame_type);

class VELM_API DeviceFormat final : public kit::IDeviceFormat {
public:
    DeviceFormat(int id, std::string name) : id_(id), name_(std::move(name)) {}
    ~DeviceFormat() override;

    int getFormatID() const override { return id_; }
    const char* getFormatName() const override { return name_.c_str(); }
    void setAdaptorData(kit::IMAQInterface* data) override;
    kit::IMAQInterface* getAdaptorData() const override { return data_; }

private:
    int id_;
    std::string name_;
    kit::IMAQInterface* data_ = nullptr;
};

class VELM_API DeviceInfo final : public kit::IDeviceInfo {
public:
    DeviceInfo(int id, std::string name) : id_(id), name_(std::move(name)) {}

    int getDeviceID() const override { return id_; }
    const char* getDeviceName() const override { return name_.c_str(); }
    kit::IDeviceFormat* createDeviceFormat(int identifier, const char* name) override;
    bool addDeviceFormat(kit::IDeviceFormat* format, bool isDefault) override;
    kit::IDeviceFormat* getDeviceFormat(const char* name) const override;

    // The added formats in order, and the default one (NULL when none was added as default).
    const std::vector<DeviceFormat*>& formats() const { return added_; }
    DeviceFormat* default_format() const { return default_; }
    DeviceFormat* format(std::string_view name) const;

private:
    int id_;
    std::string name_;
    std::vector<std::unique_ptr<DeviceFormat>> created_;
    std::vector<DeviceFormat*> added_;
    DeviceFormat* default_ = nullptr;
};

// What getAvailHW fills. Destroying it frees the adaptor data of its formats, so it goes before
// the adaptor module is unloaded.
class VELM_API HardwareInfo final : public kit::IHardwareInfo {
public:
    HardwareInfo() = default;
    ~HardwareInfo() override;

    kit::IDeviceInfo* createDeviceInfo(int identifier, const char* name) override;
    bool addDevice(kit::IDeviceInfo* device) override;

    const std::vector<DeviceInfo*>& devices() const { return added_; }
    DeviceInfo* device(int id) const;

private:
    std::vector<std::unique_ptr<DeviceInfo>> created_;
    std::vector<DeviceInfo*> added_;
};

// A delivered image: width x height pixels of the frame type, rows without padding.
class VELM_API Frame final : public kit::IAdaptorFrame, public kit::IMAQInterface {
public:
    // NULL when the type is unknown, a size is not positive or kit memory is refused.
    static Frame* make(int frame_type, int width, int height);
    ~Frame() override;

    bool setImage(const void* data, int width, int height, int xOffset, int yOffset) override;
    void setTime(double time) override { time_ = time; }

    int type() const { return type_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* image() const { return image_; }
    size_t image_bytes() const;
    double time() const { return time_; }

private:
    Frame(int frame_type, int width, int height, uint8_t* image);

    int type_;
    int width_;
    int height_;
    uint8_t* image_;
    double time_ = 0;
};

struct FrameDelete {
    void operator()(Frame* frame) const { delete frame; }
};
using FramePtr = std::unique_ptr<Frame, FrameDelete>;

enum class ReadOnly { never, while_running, always };

// An enumerated property of a video input object's source.
class VELM_API Property final : public kit::IPropInfo {
public:
    struct Value {
        std::string name;
        int value;
    };

    Property(int identifier, std::string name, std::string default_name, int default_value);
    ~Property() override;

    int getPropertyType() const override { return kit::propertytypes::INT32; }
    const char* getPropertyName() const override { return name_.c_str(); }

    int identifier() const { return identifier_; }
    const std::string& name() const { return name_; }
    const std::vector<Value>& values() const { return values_; } // the default first
    int default_value() const { return values_.front().value; }
    int value() const { return value_; }
    const std::string& value_name() const;
    ReadOnly read_only() const { return read_only_; }
    // The value of that name: the exact name, else the only one equal to it apart from case and
    // surrounding spaces.
    const Value* find_value(std::string_view name) const;

private:
    friend class Engine;

    int identifier_;
    std::string name_;
    std::vector<Value> values_;
    int value_;
    ReadOnly read_only_ = ReadOnly::never;
    bool added_ = false;
    std::vector<kit::IPropPostSetListener*> listeners_; // owned
};

class AdaptorManager;

// One video input object: its source and properties, the acquisition's state and the delivered
// frames. The adaptor's manager attaches itself when the adaptor is constructed. The engine calls
// the adaptor without holding its lock; the adaptor's calls from its grab thread take the lock
// briefly.
class VELM_API Engine final : public kit::IEngine,
                              public kit::IPropContainer,
                              public kit::IFrameFactory,
                              public kit::IPropFactory,
                              public kit::IVideoSourceContainer,
                              public kit::ITriggerInfo {
public:
    struct Source {
        std::string name;
        int identifier;
    };
    enum class SetResult { done, unknown_property, unknown_value, read_only };

    Engine(const DeviceInfo& device, std::string format_name);
    // The adaptor must be gone already: the listeners it registered are freed here.
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // IEngine
    kit::IPropContainer* getPropertyContainer() override { return this; }
    kit::IFrameFactory* getFrameFactory() override { return this; }
    // IPropContainer
    int getNumberOfProperties() const override;
    int getPropertyIdentifier(int index) const override;
    bool addPostSetListener(int identifier, kit::IPropPostSetListener* listener) override;
    // IFrameFactory
    kit::IAdaptorFrame* makeFrame(int frameType, int width, int height) override;
    void deliverFrame(kit::IAdaptorFrame* frame) override;
    // IPropFactory
    kit::IPropInfo* createEnumProperty(const char* name, const char* defaultName,
                                       int defaultValue) override;
    bool addEnumValue(kit::IPropInfo* property, const char* name, int value) override;
    bool setPropReadOnly(kit::IPropInfo* property, const char* mode) override;
    bool addProperty(kit::IPropInfo* property, int flags) override;
    // IVideoSourceContainer
    bool addAdaptorSource(const char* name, int identifier) override;

    const DeviceInfo& device() const { return device_; }
    const std::string& format_name() const { return format_name_; }
    kit::IAdaptor* adaptor() const;
    const std::vector<Source>& sources() const { return sources_; }
    std::vector<const Property*> properties() const; // the added ones, in order
    const Property* property(std::string_view name) const;

    // A set from the toolbox: refused while the property is read-only, else stored and passed to
    // its listeners.
    SetResult set_property(std::string_view name, std::string_view value);
    // Passes a value to the property's listeners as a set does, without the read-only check and
    // without storing it (a seam for tests of the listeners).
    bool notify_listeners(std::string_view name, int value);

    // A fresh acquisition: counts start from 0, then the adaptor's start capture. The object is
    // running and acquiring only when that answered true. False when already running.
    bool start(uint64_t frames_per_trigger, uint64_t frame_grab_interval);
    // The adaptor's stop capture; not running once it returned.
    bool stop();
    // Start capture again without a fresh count (the manager's start).
    bool resume();

    bool running() const;
    bool acquiring() const;
    uint64_t frames_acquired() const;
    uint64_t frames_delivered() const;
    // Start captures that answered true and stop captures, since the engine was made.
    uint64_t capture_starts() const;
    uint64_t capture_stops() const;
    // Wait until n frames of the current acquisition are kept (acquired), or the time-out.
    bool wait_kept(uint64_t n, std::chrono::milliseconds timeout) const;
    bool wait_acquired(uint64_t n, std::chrono::milliseconds timeout) const;
    // Takes the kept frames out of the engine.
    std::vector<FramePtr> take_frames();

    // AdaptorManager's side.
    bool frame_wanted() const;
    void frame_acquired();
    void attach(AdaptorManager* manager);
    void detach(AdaptorManager* manager);

private:
    Property* find(std::string_view name) const;
    Property* find(int identifier) const;
    Property* own(kit::IPropInfo* property) const;
    void notify(Property& property, int value);

    const DeviceInfo& device_;
    std::string format_name_;
    std::vector<Source> sources_;
    std::vector<std::unique_ptr<Property>> created_;
    std::vector<Property*> added_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    AdaptorManager* manager_ = nullptr;
    bool running_ = false;
    bool acquiring_ = false;
    uint64_t frames_per_trigger_ = 1;
    uint64_t interval_ = 1;
    uint64_t acquired_ = 0;
    uint64_t delivered_ = 0;
    uint64_t kept_in_run_ = 0;
    uint64_t starts_ = 0;
    uint64_t stops_ = 0;
    std::vector<FramePtr> kept_;
};

} // namespace velm::imaqkit
