/*
 * Turns a channel and an offset into an address in a mapped window and performs logged 64-bit
 * accesses there. Reads go through read_logged and writes through Velm_WriteReg, and both get
 * their address from register_address. Field and bit updates are a read followed by a write with
 * no lock taken here, so callers must serialise updates of the same register.
 */
#include "registers.h"

#include "log/log.h"

namespace {

volatile ULONG64* register_address(PVELM_DEVICE_CONTEXT ctx, unsigned window, ULONG offset) {
    PUCHAR base = ctx->Window[window];
    // Subtracting from the window size, instead of adding 8 to the offset, keeps a huge offset
    // from wrapping past the test. The last offset accepted is the window size minus 8.
    if (!base || offset > VELM_REG_WINDOW_SIZE - sizeof(ULONG64))
        return NULL;
    return reinterpret_cast<volatile ULONG64*>(base + offset);
}

ULONG64 read_logged(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, PCSTR format) {
    unsigned window = Velm_WindowOf(ctx, channel);
    volatile ULONG64* address = register_address(ctx, window, offset);
    // No register is touched here; the caller gets all ones, which it cannot tell from a register
    // that really holds that value.
    if (!address)
        return ~0ull;
    ULONG64 value = READ_REGISTER_ULONG64(address);
    TalKM_LogOutput(LOG_REG, format, (ULONG64)(ULONG_PTR)ctx->Window[window],
                    (ULONG64)(ULONG_PTR)address, value);
    return value;
}

} // namespace

unsigned Velm_WindowOf(const VELM_DEVICE_CONTEXT* ctx, unsigned channel) {
    return (ctx->SecondWindow && channel != 0) ? 1u : 0u;
}

ULONG64 Velm_ReadReg(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset) {
    return read_logged(ctx, channel, offset,
                       "reg_read64 bar=0x%016I64X, addr=0x%016I64X, val=0x%016I64X\r\n");
}

void Velm_WriteReg(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, ULONG64 value) {
    volatile ULONG64* address = register_address(ctx, Velm_WindowOf(ctx, channel), offset);
    // The write is dropped without a log record. This also covers the field updates: their read
    // returned all ones for the same bad address, and that value is never written.
    if (!address)
        return;
    WRITE_REGISTER_ULONG64(address, value);
    KeMemoryBarrier();
    TalKM_LogOutput(LOG_REG, "reg_write64 addr=%016I64X, val=0x%016I64X\r\n",
                    (ULONG64)(ULONG_PTR)address, value);
}

ULONG64 Velm_ReadRegField(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, unsigned first,
                          unsigned last) {
    return velm_field_get(Velm_ReadReg(ctx, channel, offset), first, last);
}

void Velm_WriteRegField(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, unsigned first,
                        unsigned last, ULONG64 value) {
    ULONG64 old = read_logged(ctx, channel, offset,
                              "reg_read64w bar=0x%016I64X, addr=0x%016I64X, val=0x%016I64X\r\n");
    // Bits outside the field go back as read: with 0x1234 in the register, writing 0xA to bits 4
    // to 7 stores 0x12A4.
    Velm_WriteReg(ctx, channel, offset, velm_field_set(old, first, last, value));
}

void Velm_SetRegBits(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, ULONG64 bits) {
    ULONG64 old = read_logged(ctx, channel, offset,
                              "reg_read64w bar=0x%016I64X, addr=0x%016I64X, val=0x%016I64X\r\n");
    // Bits that already read as 1 are written as 1 again, along with the new ones.
    Velm_WriteReg(ctx, channel, offset, old | bits);
}
