// A snapshot of the present boards: one record per board that exposes the board's device
// interface and opens, with its device-interface detail and slot information.
#pragma once

#include "protocol.h"

#include <memory>
#include <vector>

class CDeviceEnumerator {
public:
    CDeviceEnumerator();
    virtual ~CDeviceEnumerator() = default;

    // 0, or 3 when no board is listed.
    BYTE status() const { return status_; }
    // The next record, or NULL at the end.
    const ORVSDI_EnumData* Next();

private:
    struct Board {
        ORVSDI_EnumData data{};
        std::unique_ptr<BYTE[]> detail;
        std::unique_ptr<WCHAR[]> slot_name;
    };

    void AddBoard(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interface_data, DWORD index);

    std::vector<std::unique_ptr<Board>> boards_;
    BYTE status_ = ORVSDI_STATUS_NO_MORE_DEVICES;
    size_t position_ = 0;
};
