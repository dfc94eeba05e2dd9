// imaqkit: the adaptor kit of the image-acquisition toolbox. An adaptor module derives its adaptor
// from IAdaptor, describes its hardware through the kit's objects and exports the five functions at
// the end of this header. The kit owns every object it hands out; objects an adaptor gives the kit
// (adaptor data, listeners) are freed by the kit through their virtual destructors.
//
// Kit classes are exported, so that each has one vtable and type in the process: an adaptor may
// dynamic_cast what the kit hands back to it.
#pragma once

#include "velm_basetypes.h"

#include <cstddef>
#include <new>

namespace imaqkit {

// Memory of kit objects. The kit counts what is outstanding, so the toolbox can report leaks.
VELM_API void* imaqmalloc(size_t size);
VELM_API void imaqfree(void* memory);

// Seconds on a clock that never goes back.
VELM_API double getCurrentTime();

namespace frametypes {
enum FRAMETYPE : int {
    BGR24_PACKED = 0x1030001,    // three 8-bit bands a pixel: blue, green, red
    YCBYCR16_PACKED = 0x3030000, // two bytes a pixel: Y0 Cb Y1 Cr for each pair
};
} // namespace frametypes

namespace propertytypes {
enum PROPTYPE : int { POINTER = 1, DOUBLE = 2, INT32 = 4 };
} // namespace propertytypes

// The base of the objects an adaptor allocates for the kit: they live in the kit's memory.
class VELM_API IMAQInterface {
public:
    virtual ~IMAQInterface();

    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept; // NULL when refused
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;
};

class IAdaptor;
class IAdaptorFrame;
class IPropInfo;
class IPropPostSetListener;

// An image made by the frame factory; the adaptor fills it and delivers it.
class VELM_API IAdaptorFrame {
public:
    // Copies the frame's width x height pixels at (xOffset, yOffset) of an image of width x height
    // pixels, rows of width x the frame type's bytes a pixel. False when they do not fit.
    virtual bool setImage(const void* data, int width, int height, int xOffset, int yOffset) = 0;
    virtual void setTime(double time) = 0;

protected:
    virtual ~IAdaptorFrame();
};

class VELM_API IFrameFactory {
public:
    // NULL for an unknown frame type, a size of 0 or no memory.
    virtual IAdaptorFrame* makeFrame(int frameType, int width, int height) = 0;
    // Hands the frame to the toolbox, which owns it from here on.
    virtual void deliverFrame(IAdaptorFrame* frame) = 0;

protected:
    virtual ~IFrameFactory();
};

class VELM_API IPropContainer {
public:
    virtual int getNumberOfProperties() const = 0;
    // The identifier of property `index` (0 to the number - 1), or -1.
    virtual int getPropertyIdentifier(int index) const = 0;
    // The kit owns the listener from here on, and calls it after each set of the property.
    virtual bool addPostSetListener(int identifier, IPropPostSetListener* listener) = 0;

protected:
    virtual ~IPropContainer();
};

// The toolbox's side of one video input object.
class VELM_API IEngine {
public:
    virtual IPropContainer* getPropertyContainer() = 0;
    virtual IFrameFactory* getFrameFactory() = 0;

protected:
    virtual ~IEngine();
};

// The acquisition as the toolbox runs it; every call may come from any thread.
class VELM_API IAdaptorManager {
public:
    virtual IEngine* getEngine() const = 0;
    // The object was started and not yet stopped.
    virtual bool isAcquisitionRunning() const = 0;
    // The device is acquiring for the object.
    virtual bool isDeviceAcquiring() const = 0;
    // The toolbox wants the next frame: frames per trigger not yet reached and the frame is one of
    // every frame-grab-interval frames.
    virtual bool isFrameWanted() const = 0;
    // One more frame came from the device, delivered or not.
    virtual void frameAcquired() = 0;
    // Stop and start the acquisition through the adaptor's stop and start capture.
    virtual bool stopAcquisition() = 0;
    virtual bool startAcquisition() = 0;

protected:
    virtual ~IAdaptorManager();
};

VELM_API IAdaptorManager* createAdaptorManager(IAdaptor* adaptor, IEngine* engine);

class VELM_API IPropInfo {
public:
    virtual int getPropertyType() const = 0; // propertytypes
    virtual const char* getPropertyName() const = 0;

protected:
    virtual ~IPropInfo();
};

class VELM_API IPropPostSetListener : public IMAQInterface {
public:
    ~IPropPostSetListener() override;
    // newValue points to the new value: a char string (POINTER), a double or a 32-bit integer.
    virtual void notify(IPropInfo* propertyInfo, void* newValue) = 0;
};

// Makes the properties of a video input object's source.
class VELM_API IPropFactory {
public:
    virtual IPropInfo* createEnumProperty(const char* name, const char* defaultName,
                                          int defaultValue) = 0;
    virtual bool addEnumValue(IPropInfo* property, const char* name, int value) = 0;
    // "never", "whileRunning" or "always".
    virtual bool setPropReadOnly(IPropInfo* property, const char* mode) = 0;
    // flags: 0 for none.
    virtual bool addProperty(IPropInfo* property, int flags) = 0;

protected:
    virtual ~IPropFactory();
};

class VELM_API IVideoSourceContainer {
public:
    virtual bool addAdaptorSource(const char* name, int identifier) = 0;

protected:
    virtual ~IVideoSourceContainer();
};

// Hardware triggers of a device; this kit has none to offer.
class VELM_API ITriggerInfo {
protected:
    virtual ~ITriggerInfo();
};

class VELM_API IDeviceFormat {
public:
    virtual int getFormatID() const = 0;
    virtual const char* getFormatName() const = 0;
    // The kit owns the data from here on; a second call frees the first.
    virtual void setAdaptorData(IMAQInterface* data) = 0;
    virtual IMAQInterface* getAdaptorData() const = 0;

protected:
    virtual ~IDeviceFormat();
};

class VELM_API IDeviceInfo {
public:
    virtual int getDeviceID() const = 0;
    virtual const char* getDeviceName() const = 0;
    virtual IDeviceFormat* createDeviceFormat(int identifier, const char* name) = 0;
    virtual bool addDeviceFormat(IDeviceFormat* format, bool isDefault) = 0;
    // The added format of that name, or NULL.
    virtual IDeviceFormat* getDeviceFormat(const char* name) const = 0;

protected:
    virtual ~IDeviceInfo();
};

class VELM_API IHardwareInfo {
public:
    virtual IDeviceInfo* createDeviceInfo(int identifier, const char* name) = 0;
    virtual bool addDevice(IDeviceInfo* device) = 0;

protected:
    virtual ~IHardwareInfo();
};

// The adaptor of one video input object, made by createInstance and deleted by the toolbox.
class VELM_API IAdaptor : public IMAQInterface {
public:
    explicit IAdaptor(IEngine* engine);
    ~IAdaptor() override;
    IAdaptor(const IAdaptor&) = delete;
    IAdaptor& operator=(const IAdaptor&) = delete;

    // The kit's part.
    virtual IEngine* getEngine() const;
    virtual IAdaptorManager* getAdaptorManager() const;
    virtual const IDeviceInfo* getDeviceInfo() const;

    // The adaptor's part.
    virtual int getMaxWidth() const = 0;
    virtual int getMaxHeight() const = 0;
    virtual int getFrameType() const = 0;
    virtual int getNumberOfBands() const = 0;
    virtual const char* getDriverDescription() const = 0;
    virtual const char* getDriverVersion() const = 0;
    virtual bool openDevice() = 0;
    virtual bool closeDevice() = 0;
    virtual bool startCapture() = 0;
    virtual bool stopCapture() = 0;

private:
    IEngine* engine_;
    IAdaptorManager* manager_;
};

} // namespace imaqkit

// The exports of an adaptor module, found by name.
VELM_EXTERN_C_BEGIN
VELM_API void initializeAdaptor(void);
VELM_API void uninitializeAdaptor(void);
VELM_API void getAvailHW(imaqkit::IHardwareInfo* hardwareInfo);
VELM_API void getDeviceAttributes(const imaqkit::IDeviceInfo* deviceInfo, const char* formatName,
                                  imaqkit::IPropFactory* propFactory,
                                  imaqkit::IVideoSourceContainer* sourceContainer,
                                  imaqkit::ITriggerInfo* hardwareTriggerInfo);
VELM_API imaqkit::IAdaptor* createInstance(imaqkit::IEngine* engine,
                                           const imaqkit::IDeviceInfo* deviceInfo,
                                           const char* formatName);
VELM_EXTERN_C_END
