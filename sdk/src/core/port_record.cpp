/*
 * Creates a port's three auto-reset events unsignalled; destruction signals stop first and then
 * closes a thread handle the port still holds.
 */
#include "port_record.h"

namespace orvsdi {

PortRecord::PortRecord()
    : stop_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      started_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      camera_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

PortRecord::~PortRecord() {
    if (stop_event)
        SetEvent(stop_event.get());
    if (grabbing())
        CloseHandle(thread.load());
}

} // namespace orvsdi
