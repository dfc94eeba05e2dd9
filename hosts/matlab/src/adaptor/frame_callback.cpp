// Frames of port 0, on the SDK's grab thread: each valid frame the toolbox wants is decoded into
// a kit frame; every valid frame is counted.
#include "adaptor.h"

void VelmoraAdaptor::frame_callback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo) {
    static_cast<VelmoraAdaptor*>(pUserData)->on_frame(*pFrameInfo);
}

// A frame the DMA engine aborted, the end of a grab after a format change (neither carries a
// buffer) and a frame that does not decode are neither delivered nor counted.
void VelmoraAdaptor::on_frame(const ORVSDI_FrameInfo& frame) {
    if (frame.dwStatus != DMA_STATUS_OK || !frame.lpRawBuffer)
        return;
    imaqkit::IAdaptorManager* manager = getAdaptorManager();
    // The pixel code and the frame type are read together, once.
    if (manager->isFrameWanted() && !deliver(frame, m_output.load()))
        return;
    manager->frameAcquired();
}

// False when the frame does not decode. The decoder's rows are 4-byte padded, which for every
// width of the card is width x bytes per pixel: the kit takes them as they are.
bool VelmoraAdaptor::deliver(const ORVSDI_FrameInfo& frame, const OutputFormat& output) {
    int stride = 0;
    ORVSDI_Decode(&m_CameraData, frame.lpRawBuffer, nullptr, &stride, output.pixel_code, nullptr,
                  nullptr);
    const int width = m_CameraData.CameraStatus.Width;
    const int height = m_CameraData.CameraStatus.Height;
    const size_t size = size_t(height) * size_t(stride > 0 ? stride : 0);
    if (size == 0)
        return false;
    if (size != m_decodedSize) {
        m_decoded.reset(new (std::nothrow) uint8_t[size]);
        m_decodedSize = m_decoded ? size : 0;
        if (!m_decoded)
            return false;
    }
    if (ORVSDI_Decode(&m_CameraData, frame.lpRawBuffer, m_decoded.get(), &stride, output.pixel_code,
                      nullptr, nullptr) != ORVSDI_STATUS_OK)
        return false;
    imaqkit::IFrameFactory* factory = getEngine()->getFrameFactory();
    imaqkit::IAdaptorFrame* kitFrame = factory->makeFrame(output.frame_type, width, height);
    if (!kitFrame)
        return true; // decoded, but the kit has no memory for it
    kitFrame->setImage(m_decoded.get(), width, height, 0, 0);
    kitFrame->setTime(imaqkit::getCurrentTime());
    factory->deliverFrame(kitFrame);
    return true;
}
