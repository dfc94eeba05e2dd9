// The five exports the toolbox calls: one device "velmoraimaq" with two formats, its sources and
// properties, and an adaptor per video input object.
#include "adaptor/adaptor.h"

// Both stay empty because no state is kept for the module as a whole: each VelmoraAdaptor opens
// the board in its constructor and releases it in its destructor.
void initializeAdaptor() {}

void uninitializeAdaptor() {}

void getAvailHW(imaqkit::IHardwareInfo* hardwareInfo) {
    if (!hardwareInfo)
        return;
    imaqkit::IDeviceInfo* device = hardwareInfo->createDeviceInfo(1, "velmoraimaq");
    if (!device)
        return;
    imaqkit::IDeviceFormat* rs170 = device->createDeviceFormat(1, "RS170");
    device->addDeviceFormat(rs170, true);
    device->addDeviceFormat(device->createDeviceFormat(2, "PAL"), false);
    hardwareInfo->addDevice(device);
    // RS170 alone carries a VelmoraFormat. getNumberOfBands answers 3 for a format without one,
    // which covers PAL and also a failed allocation here.
    if (rs170)
        rs170->setAdaptorData(new (std::nothrow) VelmoraFormat);
}

namespace {

// An enumerated property, read-only while running.
void add_enum(imaqkit::IPropFactory* factory, const char* name,
              std::initializer_list<std::pair<const char*, int>> values) {
    // The first pair creates the property and is its default, so the list must not be empty. For
    // "SyncInput" that is green with 1; the loop below then adds red, blue and externalSync.
    const auto& first = *values.begin();
    imaqkit::IPropInfo* property = factory->createEnumProperty(name, first.first, first.second);
    if (!property)
        return;
    for (auto value = values.begin() + 1; value != values.end(); ++value)
        factory->addEnumValue(property, value->first, value->second);
    factory->setPropReadOnly(property, "whileRunning");
    factory->addProperty(property, 0);
}

} // namespace

void getDeviceAttributes(const imaqkit::IDeviceInfo* deviceInfo, const char* /*formatName*/,
                         imaqkit::IPropFactory* propFactory,
                         imaqkit::IVideoSourceContainer* sourceContainer,
                         imaqkit::ITriggerInfo* /*hardwareTriggerInfo*/) {
    if (!deviceInfo || !propFactory || !sourceContainer)
        return;
    sourceContainer->addAdaptorSource("ORVVelmoraSource", 1);
    // getAvailHW creates only device 1, so its objects get both sources. The two share identifier
    // 1 and are told apart by name.
    if (deviceInfo->getDeviceID() == 1)
        sourceContainer->addAdaptorSource("input1", 1);
    // The numbers are what a listener receives as the new value. Those of the format property must
    // agree with output_format_of, which maps 1 to kRgb24 and 2 to kYCrCb16; a number it does not
    // know leaves the layout as it was.
    add_enum(propFactory, "SyncInput",
             {{"green", 1}, {"red", 2}, {"blue", 3}, {"externalSync", 4}});
    // The name keeps its leading space.
    add_enum(propFactory, kFormatProperty, {{" RGB_24bit", 1}, {"YCrCb_20bit", 2}});
}

imaqkit::IAdaptor* createInstance(imaqkit::IEngine* engine, const imaqkit::IDeviceInfo* deviceInfo,
                                  const char* formatName) {
    if (!engine)
        return nullptr;
    // Null means only that there was no memory for the object. A board that does not open still
    // gives an adaptor, one with a null grabber handle.
    return new (std::nothrow) VelmoraAdaptor(engine, deviceInfo, formatName);
}
