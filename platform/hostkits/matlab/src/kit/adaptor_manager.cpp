// The adaptor's base and its manager, made by the base's constructor.
#include "adaptor_manager.h"

namespace velm::imaqkit {

AdaptorManager::AdaptorManager(kit::IAdaptor* adaptor, Engine* engine)
    : adaptor_(adaptor), engine_(engine) {
    engine_->attach(this);
}

AdaptorManager::~AdaptorManager() {
    engine_->detach(this);
}

} // namespace velm::imaqkit

namespace imaqkit {

// Only an engine of this kit can run an adaptor.
IAdaptorManager* createAdaptorManager(IAdaptor* adaptor, IEngine* engine) {
    auto* own = dynamic_cast<velm::imaqkit::Engine*>(engine);
    if (!adaptor || !own)
        return nullptr;
    return new (std::nothrow) velm::imaqkit::AdaptorManager(adaptor, own);
}

IAdaptor::IAdaptor(IEngine* engine)
    : engine_(engine), manager_(createAdaptorManager(this, engine)) {}

IAdaptor::~IAdaptor() {
    delete static_cast<velm::imaqkit::AdaptorManager*>(manager_);
}

IEngine* IAdaptor::getEngine() const {
    return engine_;
}

IAdaptorManager* IAdaptor::getAdaptorManager() const {
    return manager_;
}

const IDeviceInfo* IAdaptor::getDeviceInfo() const {
    auto* own = dynamic_cast<velm::imaqkit::Engine*>(engine_);
    return own ? &own->device() : nullptr;
}

} // namespace imaqkit
