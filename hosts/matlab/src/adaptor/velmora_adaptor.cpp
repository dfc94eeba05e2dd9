// The adaptor's life: the board opened at construction, a listener on every property of the
// source, the board released at destruction.
#include "adaptor.h"

const OutputFormat* output_format_of(int value) {
    switch (value) {
    case 1:
        return &kRgb24;
    case 2:
        return &kYCrCb16;
    default:
        return nullptr;
    }
}

VelmoraAdaptor::VelmoraAdaptor(imaqkit::IEngine* engine, const imaqkit::IDeviceInfo* deviceInfo,
                               const char* formatName)
    : IAdaptor(engine), m_pDeviceInfo(deviceInfo), m_formatName(formatName ? formatName : "") {
    imaqkit::IPropContainer* properties = engine->getPropertyContainer();
    for (int i = 0; i < properties->getNumberOfProperties(); ++i) {
        auto* listener = new (std::nothrow) VelmoraPropListener(this);
        if (listener &&
            !properties->addPostSetListener(properties->getPropertyIdentifier(i), listener))
            delete listener;
    }
    m_hGrabber = ORVSDI_Init();
    if (m_hGrabber)
        ORVSDI_GetCameraStatus(m_hGrabber, m_nPort, &m_CameraStatus);
}

VelmoraAdaptor::~VelmoraAdaptor() {
    if (m_hGrabber)
        ORVSDI_Done(m_hGrabber);
}

// The format's VelmoraFormat tells; a format without one has 3 bands as well.
int VelmoraAdaptor::getNumberOfBands() const {
    const imaqkit::IDeviceFormat* format =
        m_pDeviceInfo ? m_pDeviceInfo->getDeviceFormat(m_formatName.c_str()) : nullptr;
    const auto* data =
        format ? dynamic_cast<const VelmoraFormat*>(format->getAdaptorData()) : nullptr;
    return data ? int(data->bands) : 3;
}
