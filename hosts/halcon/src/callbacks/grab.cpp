// A grab: one frame snapped into the shared buffer, three byte images made by the host, and the
// frame split into them, all under the record's lock. Global variable 64 is 0 only while the
// images are made.
#include "callbacks.h"

#include "host_calls/host_calls.h"
#include "slots/slots.h"

#include "ippi.h"

namespace hvelmora {
namespace {

constexpr int32_t kChannels = 3;

// Progressive frames in one pass; interlaced ones hold field 1, then field 2: field 1 goes to
// the even rows, field 2 to the odd ones.
void split(const PrivateRecord& record, const HAcqImage* images) {
    const int width = record.width(), height = record.height();
    const Ipp8u* frame = record.buffer().data();
    Ipp8u* const planes[kChannels] = {images[0].plane, images[1].plane, images[2].plane};
    const int source_step = 3 * width;
    if (record.camera_data().CameraStatus.Mode != CAMERA_MODE_INTERLACED) {
        ippiCopy_8u_C3P3R(frame, source_step, planes, width, {width, height});
        return;
    }
    const int field_rows = height / 2;
    ippiCopy_8u_C3P3R(frame, source_step, planes, 2 * width, {width, field_rows});
    Ipp8u* const odd_rows[kChannels] = {planes[0] + width, planes[1] + width, planes[2] + width};
    ippiCopy_8u_C3P3R(frame + size_t(field_rows) * source_step, source_step, odd_rows, 2 * width,
                      {width, field_rows});
}

HAcqErr restore_global(HAcqProc proc_id, const HostCall& call, int64_t save) {
    return traced(call, [&] {
        return HAccessGlVar(proc_id, HACQ_GLOBAL_CLEAR_NEW_IMAGES, GV_WRITE_INFO, nullptr,
                            double(save), nullptr, nullptr, 0);
    });
}

// The images, made while global variable 64 is 0.
HAcqErr make_images(HAcqProc proc_id, int32_t width, int32_t height, HAcqImage* images,
                    int32_t* num_images) {
    int64_t save = 0;
    HAcqErr result = traced(kReadGlobal, [&] {
        return HAccessGlVar(proc_id, HACQ_GLOBAL_CLEAR_NEW_IMAGES, GV_READ_INFO, &save, 0, nullptr,
                            nullptr, 0);
    });
    if (result != HACQ_OK)
        return result;
    result = traced(kClearGlobal, [&] {
        return HAccessGlVar(proc_id, HACQ_GLOBAL_CLEAR_NEW_IMAGES, GV_WRITE_INFO, nullptr, 0,
                            nullptr, nullptr, 0);
    });
    if (result != HACQ_OK)
        return result;
    *num_images = kChannels;
    for (int32_t i = 0; i < kChannels; ++i) {
        const HAcqErr made = HNewImage(proc_id, &images[i], HACQ_BYTE_IMAGE, width, height);
        if (made == HACQ_OK)
            continue;
        restore_global(proc_id, i == 0 ? kRestoreAfterFirstImage : kRestoreAfterImage, save);
        return failed(i == 0 ? kFirstImage : kNextImage, made);
    }
    return restore_global(proc_id, kRestoreGlobal, save);
}

} // namespace

// A snap that fails, or a frame of another size than the open found, makes no image. The size
// is the record's, not the instance's: every open writes into the one instance record, a
// refused one too.
HAcqErr grab_images(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                    int32_t* num_images) {
    Slot* s = slot_of(instance);
    PrivateRecord* record = s ? s->record.load() : nullptr;
    if (!record || !images || !num_images)
        return HACQ_ERR_OPEN;
    std::lock_guard guard(record->lock());
    if (!record->snap())
        return HACQ_ERR_OPEN;
    if (HAcqErr result =
            make_images(proc_id, record->width(), record->height(), images, num_images);
        result != HACQ_OK)
        return result;
    split(*record, images);
    s->flags[0] = false;
    return HACQ_OK;
}

} // namespace hvelmora
