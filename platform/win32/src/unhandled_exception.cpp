// The unhandled-exception filter: fatal signals become one call of the filter on an alternate
// stack, with an exception record and the registers, then the signal is raised again with its
// default action so the process still dies of it.
#include <windows.h>
#include <errhandlingapi.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ucontext.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Both are atomic because the signal handler reads them on whichever thread faults. `g_handling`
// is never reset: the process does not survive the first fault.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<bool> g_handling{false};

// Maps a signal to the exception code the filter sees. SIGFPE needs `si_code` to tell integer
// faults from floating-point ones: FPE_INTDIV gives the integer divide code, FPE_FLTDIV the
// floating-point one. Of the installed signals only SIGABRT reaches the default.
DWORD ExceptionCode(int sig, const siginfo_t* info) {
    switch (sig) {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        return info && (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF)
                   ? EXCEPTION_INT_DIVIDE_BY_ZERO
                   : EXCEPTION_FLT_INVALID_OPERATION;
    default:
        return STATUS_FATAL_APP_EXIT;
    }
}

void FillContext(CONTEXT& context, const void* uc_raw) {
    context.ContextFlags = CONTEXT_FULL;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(uc_raw);
    const greg_t* r = uc->uc_mcontext.gregs;
    context.Rax = DWORD64(r[REG_RAX]);
    context.Rcx = DWORD64(r[REG_RCX]);
    context.Rdx = DWORD64(r[REG_RDX]);
    context.Rbx = DWORD64(r[REG_RBX]);
    context.Rsp = DWORD64(r[REG_RSP]);
    context.Rbp = DWORD64(r[REG_RBP]);
    context.Rsi = DWORD64(r[REG_RSI]);
    context.Rdi = DWORD64(r[REG_RDI]);
    context.R8 = DWORD64(r[REG_R8]);
    context.R9 = DWORD64(r[REG_R9]);
    context.R10 = DWORD64(r[REG_R10]);
    context.R11 = DWORD64(r[REG_R11]);
    context.R12 = DWORD64(r[REG_R12]);
    context.R13 = DWORD64(r[REG_R13]);
    context.R14 = DWORD64(r[REG_R14]);
    context.R15 = DWORD64(r[REG_R15]);
    context.Rip = DWORD64(r[REG_RIP]);
    context.EFlags = DWORD(r[REG_EFL]);
#else
    (void)uc_raw;
#endif
}

// Builds the record and context on the alternate stack, since the normal stack may be what
// overflowed. With no filter set, or on a second fault, it goes straight to the default action.
void OnFatalSignal(int sig, siginfo_t* info, void* uc) {
    // Only the first fault runs the filter; a fault inside it ends the process.
    if (!g_handling.exchange(true)) {
        if (LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load()) {
            EXCEPTION_RECORD record{};
            record.ExceptionCode = ExceptionCode(sig, info);
            // The filter's return value is ignored and the signal is raised again below, so
            // execution cannot continue.
            record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
            record.ExceptionAddress = info ? info->si_addr : nullptr;
            if (sig == SIGSEGV || sig == SIGBUS) {
                record.NumberParameters = 2;
                record.ExceptionInformation[1] =
                    reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
            }
            CONTEXT context{};
            FillContext(context, uc);
#if defined(__x86_64__)
            // For these signals `si_addr` need not be an address (an abort sent by the process
            // carries sender data in the same storage), so the interrupted instruction pointer
            // replaces it.
            if (sig != SIGSEGV && sig != SIGBUS)
                record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
#endif
            EXCEPTION_POINTERS pointers{&record, &context};
            filter(&pointers);
        }
    }
    // The signal is blocked while its handler runs, so the raised one stays pending and ends the
    // process when the handler returns. The default action must be in place before that.
    signal(sig, SIG_DFL);
    raise(sig);
}

void InstallHandlers() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Static storage, because the kernel keeps using this memory after the function returns. A
    // separate stack lets the handler run when a SIGSEGV comes from stack overflow.
    static char stack[64 * 1024];
    stack_t alt{};
    alt.ss_sp = stack;
    alt.ss_size = sizeof(stack);
    sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO supplies the fault details and registers, SA_ONSTACK selects the alternate stack,
    // and SA_RESETHAND restores the default action on entry.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
    // Handlers are installed with the first non-null filter and stay installed. Passing null later
    // only clears `g_filter`, after which a fault takes the default action.
    if (lpTopLevelExceptionFilter)
        InstallHandlers();
    return g_filter.exchange(lpTopLevelExceptionFilter);
}
