// The interrupt request level of each thread, tracked so that waits, registry and file calls made
// above the level they need are reported.
#pragma once

#include "ntddk.h"

namespace velm::kernel {

// The level at which interrupt service routines and their synchronised callbacks run.
constexpr KIRQL kDeviceIrql = 10;

KIRQL current_irql();
void set_irql(KIRQL level);

// Raises (or sets) the level for a scope and restores the previous one.
class IrqlScope {
public:
    explicit IrqlScope(KIRQL level) : saved_(current_irql()) { set_irql(level); }
    ~IrqlScope() { set_irql(saved_); }
    IrqlScope(const IrqlScope&) = delete;
    IrqlScope& operator=(const IrqlScope&) = delete;

private:
    KIRQL saved_;
};

// Reports an IRQL violation when the calling thread runs above `max`; returns whether it is fine.
bool check_irql_at_most(KIRQL max, const char* what);

} // namespace velm::kernel
