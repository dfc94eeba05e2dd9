// The instance request, open and close. Every instance is given slot 0 and the first instance
// record of the class record; the open values are checked in a fixed order.
#include "callbacks.h"

#include "slots/slots.h"

#include <cstring>
#include <strings.h>

namespace hvelmora {
namespace {

bool same_text(const char* text, const char* expected) {
    return text && strcasecmp(text, expected) == 0;
}

// Steps 3 to 6 of the open: the values the interface accepts.
HAcqErr check_values(HAcqInstance& instance) {
    if (same_text(instance.color_space, "gray"))
        return HACQ_ERR_WRONG_COLOR;
    if (!same_text(instance.color_space, "rgb"))
        return HACQ_ERR_COLOR_SPACE;
    if (instance.bits_per_channel != 8)
        return HACQ_ERR_WRONG_COLOR;
    instance.num_channels = 3;
    // The device selects no board.
    if (same_text(instance.device, "default"))
        instance.device = "0";
    else if (!instance.device ||
             (std::strcmp(instance.device, "0") != 0 && std::strcmp(instance.device, "1") != 0))
        return HACQ_ERR_DEVICE;
    // Port 1 is the board's audio: only port 0 gives images.
    if (instance.port != 0)
        return HACQ_ERR_PORT;
    if (instance.line_in != 0)
        return HACQ_ERR_LINE_IN;
    if (instance.gain < 0)
        return HACQ_ERR_GAIN;
    if (instance.external_trigger)
        return HACQ_ERR_TRIGGER;
    return HACQ_OK;
}

} // namespace

HAcqInstance* request_instance(HAcqProc /*proc_id*/, int32_t* slot_number) {
    HAcqClass* record = class_record();
    if (!record)
        return nullptr;
    if (slot_number)
        *slot_number = 0;
    HAcqInstance* instance = &record->instances[0];
    // Written once: grabs of open handles read it meanwhile.
    if (instance->private_slot != &slot(0))
        instance->private_slot = &slot(0);
    return instance;
}

// A refused open leaves an earlier open's record as it was and releases a record it made.
HAcqErr open_instance(HAcqProc /*proc_id*/, HAcqInstance* instance) {
    Slot* s = slot_of(instance);
    if (!s)
        return HACQ_ERR_OPEN;
    s->clear_for_open();
    PrivateRecord* shared = s->record.load();
    std::unique_ptr<PrivateRecord> made;
    if (!shared) {
        made = PrivateRecord::take_board(BYTE(instance->port));
        if (!made)
            return HACQ_ERR_OPEN;
    }
    PrivateRecord& record = shared ? *shared : *made;
    if (HAcqErr refused = check_values(*instance); refused != HACQ_OK)
        return refused;
    if (!record.prepare_buffer())
        return HACQ_ERR_OPEN;
    instance->width = record.width();
    instance->height = record.height();
    instance->num_channels = 3;
    instance->bits_per_channel = 8;
    record.add_reference();
    if (made)
        s->record = made.release();
    return HACQ_OK;
}

HAcqErr close_instance(HAcqProc /*proc_id*/, HAcqInstance* instance) {
    if (Slot* s = slot_of(instance))
        s->release();
    return HACQ_OK;
}

} // namespace hvelmora
