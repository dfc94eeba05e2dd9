// The kit's interfaces have their vtables and types here, once in the process.
#include "imaqkit.h"

#include <chrono>

namespace imaqkit {

// With compilers that place a vtable beside the first out-of-line virtual function, these
// definitions keep the type information in one place, which the kit's dynamic_casts of engines and
// frames rely on.
IAdaptorFrame::~IAdaptorFrame() = default;
IFrameFactory::~IFrameFactory() = default;
IPropContainer::~IPropContainer() = default;
IEngine::~IEngine() = default;
IAdaptorManager::~IAdaptorManager() = default;
IPropInfo::~IPropInfo() = default;
IPropPostSetListener::~IPropPostSetListener() = default;
IPropFactory::~IPropFactory() = default;
IVideoSourceContainer::~IVideoSourceContainer() = default;
ITriggerInfo::~ITriggerInfo() = default;
IDeviceFormat::~IDeviceFormat() = default;
IDeviceInfo::~IDeviceInfo() = default;
IHardwareInfo::~IHardwareInfo() = default;

// The steady clock has no fixed zero and does not follow changes of the system time, so only
// differences between two results mean anything.
double getCurrentTime() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace imaqkit
