/*
 * Keeps a simulated interrupt level in a thread-local variable: the Ke* calls raise and lower it,
 * and check_irql_at_most compares it with a limit. Setting a level masks nothing and changes no
 * other thread's level.
 */
#include "irql.h"

#include "checker.h"

#include <string>

namespace velm::kernel {
namespace {
thread_local KIRQL t_irql = PASSIVE_LEVEL;
}

KIRQL current_irql() {
    return t_irql;
}
void set_irql(KIRQL level) {
    t_irql = level;
}

// A violation is only reported; a caller that wants to refuse the work must act on the false
// result.
bool check_irql_at_most(KIRQL max, const char* what) {
    if (t_irql <= max)
        return true;
    report(test::ReportKind::IrqlViolation, std::string(what) + " called at IRQL " +
                                                std::to_string(t_irql) + " (at most " +
                                                std::to_string(max) + " allowed)");
    return false;
}

} // namespace velm::kernel

using namespace velm::kernel;

KIRQL NTAPI KeGetCurrentIrql(void) {
    return current_irql();
}

void NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql) {
    *OldIrql = current_irql();
    set_irql(NewIrql);
}

void NTAPI KeLowerIrql(KIRQL NewIrql) {
    set_irql(NewIrql);
}

KIRQL NTAPI KeRaiseIrqlToDpcLevel(void) {
    KIRQL old = current_irql();
    set_irql(DISPATCH_LEVEL);
    return old;
}
