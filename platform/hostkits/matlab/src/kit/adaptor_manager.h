// The manager of one adaptor: the adaptor's questions about the acquisition, answered by its
// engine, and the engine's way back to the adaptor.
#pragma once

#include "velm/imaqkit/kit_host.h"

namespace velm::imaqkit {

class AdaptorManager final : public kit::IAdaptorManager {
public:
    AdaptorManager(kit::IAdaptor* adaptor, Engine* engine);
    ~AdaptorManager() override;
    AdaptorManager(const AdaptorManager&) = delete;
    AdaptorManager& operator=(const AdaptorManager&) = delete;

    kit::IEngine* getEngine() const override { return engine_; }
    bool isAcquisitionRunning() const override { return engine_->running(); }
    bool isDeviceAcquiring() const override { return engine_->acquiring(); }
    bool isFrameWanted() const override { return engine_->frame_wanted(); }
    void frameAcquired() override { engine_->frame_acquired(); }
    bool stopAcquisition() override { return engine_->stop(); }
    bool startAcquisition() override { return engine_->resume(); }

    kit::IAdaptor* adaptor() const { return adaptor_; }
    Engine* engine() const { return engine_; }

private:
    kit::IAdaptor* adaptor_;
    Engine* engine_;
};

} // namespace velm::imaqkit
