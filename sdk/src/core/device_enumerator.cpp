/*
 * Lists the present boards once, in the constructor, and then hands the records out one at a time
 * through Next. For each active device interface, AddBoard reads the detail block, opens the
 * device to prove that it can be used and asks for its slot. A board that fails the detail or open
 * step is logged and left out, without ending the enumeration. The records point into storage
 * owned by the enumerator, so they are valid only as long as it lives.
 */
#include "device_enumerator.h"

#include "identity/log_site.h"
#include "slot_info.h"
#include "velm/win32/unique_handle.h"

#include <new>

using namespace orvsdi;

namespace {

#define ENUM_SITE                                                                                  \
    ORVSDI_LOG_SITE(log::kGroupEnumerator, "CDeviceEnumerator::CDeviceEnumerator",                 \
                    log::kUnitDeviceInit)

// Frees the device list on every way out of the constructor; a failed list is INVALID_HANDLE_VALUE
// rather than NULL and must not be freed.
struct DeviceInfoList {
    HDEVINFO handle;
    ~DeviceInfoList() {
        if (handle != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(handle);
    }
};

// The interface's detail block with the block's total size in its cbSize; NULL after a record.
std::unique_ptr<BYTE[]> read_detail(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interface_data,
                                    DWORD index) {
    DWORD size = 0;
    // The first call has no buffer and is expected to fail; it serves to obtain the required size.
    // If size stays 0, no block is allocated and the function ends in the warning below.
    SetupDiGetDeviceInterfaceDetailW(list, &interface_data, nullptr, 0, &size, nullptr);
    std::unique_ptr<BYTE[]> block;
    if (size >= sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        block.reset(new (std::nothrow) BYTE[size]());
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.get());
    if (detail) {
        // The API requires the size of the fixed structure here, not that of the buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(list, &interface_data, detail, size, nullptr,
                                             nullptr)) {
            // Replaced after the call so that whoever receives the block can tell its whole
            // length. It must be set back to the fixed size before the block is used in another
            // such call.
            detail->cbSize = size;
            return block;
        }
    }
    // Without a block there was no second call whose error could be read, so a memory error is
    // reported, also when the size query itself gave nothing.
    const DWORD error = detail ? GetLastError() : static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY);
    log::record(ENUM_SITE, log::kWarning, 255,
                u"%d: SetupDiGetDeviceInterfaceDetail failed: GetLastError=%d(0x%X)", index, error,
                error);
    return nullptr;
}

} // namespace

CDeviceEnumerator::CDeviceEnumerator() {
    DeviceInfoList list{SetupDiGetClassDevsW(&GUID_DEVINTERFACE_VELM, nullptr, nullptr,
                                             DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)};
    if (list.handle == INVALID_HANDLE_VALUE) {
        // Read before logging, because the logging calls could change the thread's last error.
        const DWORD error = GetLastError();
        log::record(ENUM_SITE, log::kError, 255,
                    u"SetupDiGetClassDevs failed: GetLastError=%d(0x%X)", error, error);
    } else {
        SP_DEVICE_INTERFACE_DATA interface_data{};
        interface_data.cbSize = sizeof(interface_data);
        for (DWORD index = 0; SetupDiEnumDeviceInterfaces(
                 list.handle, nullptr, &GUID_DEVINTERFACE_VELM, index, &interface_data);
             ++index) {
            if (interface_data.Flags & SPINT_ACTIVE)
                AddBoard(list.handle, interface_data, index);
        }
    }
    // Reached after a failed list as well, so that case leaves both records and the same status as
    // a system without boards.
    if (boards_.empty()) {
        log::record(ENUM_SITE, log::kWarning, ORVSDI_STATUS_NO_MORE_DEVICES,
                    u"No devices present!");
        status_ = ORVSDI_STATUS_NO_MORE_DEVICES;
    } else {
        status_ = ORVSDI_STATUS_OK;
    }
}

void CDeviceEnumerator::AddBoard(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interface_data,
                                 DWORD index) {
    auto board = std::unique_ptr<Board>(new (std::nothrow) Board);
    if (!board)
        return;
    board->detail = read_detail(list, interface_data, index);
    if (!board->detail)
        return;
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(board->detail.get());
    velm::win32::UniqueHandle device(CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_ALWAYS, 0, nullptr));
    if (!device) {
        const DWORD error = GetLastError();
        log::record(ENUM_SITE, log::kWarning, 255,
                    u"%d CreateFile(%s) failed: GetLastError=%d(0x%X)", index, detail->DevicePath,
                    error, error);
        return;
    }
    DWORD length = 0;
    // Asks for the name's length first; the second call then fills the slot number and the buffer.
    noexp_ORVSDI_GetSlotInfo(device.get(), nullptr, nullptr, &length);
    if (length != 0)
        board->slot_name.reset(new (std::nothrow) WCHAR[length]());
    DWORD slot = 0;
    // A failed slot query drops the name but keeps the board, which is then listed with a NULL
    // name.
    if (noexp_ORVSDI_GetSlotInfo(device.get(), &slot, board->slot_name.get(), &length) !=
        ORVSDI_STATUS_OK)
        board->slot_name.reset();
    // These pointers refer to the heap blocks owned by this Board. Moving its unique_ptr into the
    // vector, or growing the vector, does not move them.
    board->data = {sizeof(ORVSDI_EnumData), slot, detail, board->slot_name.get()};
    boards_.push_back(std::move(board));
}

const ORVSDI_EnumData* CDeviceEnumerator::Next() {
    if (position_ >= boards_.size())
        return nullptr;
    // The position only moves forward, so a new pass needs a new enumerator.
    return &boards_[position_++]->data;
}
