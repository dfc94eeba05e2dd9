// The slot table and the remembered class record: the interface's state, set by FGInit.
#include "slots.h"

namespace hvelmora {
namespace {

Slot g_slots[kSlotCount];
std::atomic<HAcqClass*> g_class_record{nullptr};

} // namespace

void Slot::clear_for_open() {
    for (auto& flag : flags)
        flag = false;
    for (auto& value : values)
        value = 0;
    grab_timeout = kGrabTimeout;
}

// Does nothing on an empty slot, so a close without a successful open before it is harmless there.
void Slot::release() {
    PrivateRecord* shared = record.load();
    if (shared && shared->drop_reference()) {
        // Emptied before the delete, so that a later open finds null and takes the board anew.
        record = nullptr;
        delete shared;
    }
}

void reset_slots() {
    for (Slot& s : g_slots) {
        s.record = nullptr;
        s.clear_for_open();
        // Has to follow clear_for_open, which sets 5000.
        s.grab_timeout = 0;
    }
}

// The index is not checked; it must be 0 to 63.
Slot& slot(int32_t index) {
    return g_slots[index];
}

Slot* slot_of(const HAcqInstance* instance) {
    if (!instance)
        return nullptr;
    // Compares addresses only and never follows private_slot, so a foreign pointer gives nullptr.
    for (Slot& s : g_slots)
        if (instance->private_slot == &s)
            return &s;
    return nullptr;
}

void remember_class_record(HAcqClass* record) {
    g_class_record = record;
}

HAcqClass* class_record() {
    return g_class_record;
}

} // namespace hvelmora
