// A started device's power transitions (D0 to D3 and back), and the interrupt enabling they
// share with the start and removal of a device node.
#include "pnp.h"
#include "pnp_steps.h"

#include "interrupt.h"
#include "irql.h"

#include "velm/sim/bus.h"

namespace velm::kernel {

// Moves a started device between D0 and D3 and switches its interrupts. enable_interrupts opens
// the line only after the driver's enable callback and shuts it before the disable callback, then
// flushes the DPC so that none runs on into the D0 exit. power_down stops the queues first, and
// power_up resumes them last; the device's state lets each run only after the other.
void enable_interrupts(Device* device, bool on) {
    for (Interrupt* i : device->interrupts) {
        auto call = on ? i->config.EvtInterruptEnable : i->config.EvtInterruptDisable;
        if (!on)
            i->set_enabled(false);
        if (call) {
            IrqlScope level(kDeviceIrql);
            std::lock_guard guard(i->lock);
            call(i->wdf(), device->wdf());
        }
        if (on)
            i->set_enabled(true);
    }
    if (!on && device->dpc)
        device->dpc->flush();
}

void PnpManager::power_down(DeviceNode& node) {
    Device* d = node.fdo.get();
    if (!d || d->state != DeviceState::Started)
        return;
    // The queues stop while the card still has power, because the driver may need its registers to
    // finish or park a request.
    stop_queues(d, WdfRequestStopActionSuspend);
    auto& pnpcb = d->init.pnp;
    if (pnpcb.EvtDeviceD0ExitPreInterruptsDisabled)
        pnpcb.EvtDeviceD0ExitPreInterruptsDisabled(d->wdf(), WdfPowerDeviceD3);
    enable_interrupts(d, false);
    if (pnpcb.EvtDeviceD0Exit)
        pnpcb.EvtDeviceD0Exit(d->wdf(), WdfPowerDeviceD3);
    node.pci->set_powered(false);
    d->state = DeviceState::LowPower;
}

void PnpManager::power_up(DeviceNode& node) {
    Device* d = node.fdo.get();
    if (!d || d->state != DeviceState::LowPower)
        return;
    // Power comes back before D0Entry, which may program the card.
    node.pci->set_powered(true);
    auto& pnpcb = d->init.pnp;
    if (pnpcb.EvtDeviceD0Entry)
        pnpcb.EvtDeviceD0Entry(d->wdf(), WdfPowerDeviceD3);
    enable_interrupts(d, true);
    if (pnpcb.EvtDeviceD0EntryPostInterruptsEnabled)
        pnpcb.EvtDeviceD0EntryPostInterruptsEnabled(d->wdf(), WdfPowerDeviceD3);
    d->state = DeviceState::Started;
    resume_queues(d);
}

} // namespace velm::kernel
