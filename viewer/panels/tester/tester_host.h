// CTesterHost: what the register tester needs of the main window: the grabber handle its
// register and I2C calls go through, and the input whose windows the rows address.
#pragma once

#include <ORVSDI.h>

class CTesterHost {
public:
    virtual ORVSDI_HGRABBER TesterGrabber() const = 0;
    virtual UINT TesterChannel() const = 0;

protected:
    ~CTesterHost() = default;
};
