// Requests the driver fuzz target sends: codes from the protocol table and near it, standard
// serial codes and random ones, with input and output sizes around each code's minimums.
#pragma once

#include "windows.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

namespace velm::fuzz {

ULONG pick_code(FuzzedDataProvider& data);

// A size near `minimum` (one less, equal, one more) or any size up to `limit`.
size_t pick_size(FuzzedDataProvider& data, size_t minimum, size_t limit);

// Input and output sizes for the code. Frame memory is sized in whole frames of `frame_bytes`
// (a size a prepare request answered; 0 when none is known yet) or in buffer-data records.
size_t pick_in_size(FuzzedDataProvider& data, ULONG code);
size_t pick_out_size(FuzzedDataProvider& data, ULONG code, size_t frame_bytes);

// Raw register writes reach only registers that cannot start the card's DMA engine or its
// interrupts: a tester writing random values there would make the card write anywhere, which
// no driver can prevent. Offsets the driver refuses (outside the window, unaligned) stay.
void confine_register_write(ULONG code, std::vector<uint8_t>& in);

} // namespace velm::fuzz
