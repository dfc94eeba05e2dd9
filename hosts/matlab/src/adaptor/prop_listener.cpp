// The adaptor's listener of property sets.
#include "adaptor.h"

#include <cstring>

void VelmoraPropListener::notify(imaqkit::IPropInfo* propertyInfo, void* newValue) {
    if (!propertyInfo || !newValue)
        return;
    m_pLastProperty = propertyInfo;
    switch (propertyInfo->getPropertyType()) {
    case imaqkit::propertytypes::POINTER:
        m_pValue = newValue;
        break;
    case imaqkit::propertytypes::DOUBLE:
        m_dValue = *static_cast<const double*>(newValue);
        break;
    case imaqkit::propertytypes::INT32:
        m_nValue = *static_cast<const int32_t*>(newValue);
        break;
    default:
        return;
    }
    if (std::strcmp(propertyInfo->getPropertyName(), kFormatProperty) != 0 ||
        propertyInfo->getPropertyType() != imaqkit::propertytypes::INT32)
        return;
    if (const OutputFormat* output = output_format_of(m_nValue))
        apply_format(*output);
}

// A running acquisition is stopped first and started again after: no frame of the grab that runs
// is decoded in one layout and delivered as the other.
void VelmoraPropListener::apply_format(const OutputFormat& output) {
    imaqkit::IAdaptorManager* manager = m_pAdaptor->getAdaptorManager();
    if (!manager->isAcquisitionRunning()) {
        m_pAdaptor->set_output_format(output);
        return;
    }
    manager->stopAcquisition();
    m_pAdaptor->set_output_format(output);
    manager->startAcquisition();
}
