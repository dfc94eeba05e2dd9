/*
 * Carries out one acquisition from a parsed command and turns its outcome into an exit status. The
 * video input object is described, its properties are set, and it is started, waited for and
 * stopped, after which the kept frames are reported, turned into arrays and written. A failed set
 * skips the acquisition, and an incomplete one is reported but not written. The toolbox lives in
 * an inner block so that the kit memory still outstanding can be counted after it is gone.
 */
#include "acquire_command.h"

#include "arrays/arrays.h"

#include <cstdio>

namespace velm::imaqhost {
namespace {

// Runs before the sets, so the values printed are those the adaptor starts with.
void describe(VideoInput& object) {
    std::printf("video input object: adaptor %s, device %d \"%s\", format \"%s\"\n",
                object.loaded().name.c_str(), object.engine().device().getDeviceID(),
                object.engine().device().getDeviceName(), object.format().c_str());
    for (const Engine::Source& source : object.engine().sources())
        std::printf("  source %d \"%s\"\n", source.identifier, source.name.c_str());
    for (const imaqkit::Property* property : object.engine().properties())
        std::printf("  property %s = \"%s\"\n", property->name().c_str(),
                    property->value_name().c_str());
}

// Sets are applied in the order given and end at the first failure; those already made are not
// undone.
bool apply_sets(VideoInput& object, const Command& command) {
    for (const auto& [name, value] : command.sets) {
        const char* problem = nullptr;
        switch (object.engine().set_property(name, value)) {
        case Engine::SetResult::done:
            break;
        case Engine::SetResult::unknown_property:
            problem = "the source has no such property";
            break;
        case Engine::SetResult::unknown_value:
            problem = "the property has no such value";
            break;
        case Engine::SetResult::read_only:
            problem = "the property is read-only now";
            break;
        }
        if (problem) {
            std::fprintf(stderr, "velm-imaq-host: set %s to \"%s\": %s\n", name.c_str(),
                         value.c_str(), problem);
            return false;
        }
        // The name is read back from the property, so it shows the adaptor's spelling: with a
        // value "Auto", typing auto prints "Auto".
        std::printf("set %s = \"%s\"\n", name.c_str(),
                    object.engine().property(name)->value_name().c_str());
    }
    return true;
}

// Starts, waits for the frames and stops; the kept frames, or none when it did not start.
std::vector<FramePtr> run(VideoInput& object, const Acquisition& acquisition, bool& complete) {
    std::string error;
    complete = false;
    if (!object.start(acquisition, error)) {
        std::fprintf(stderr, "velm-imaq-host: start: %s\n", error.c_str());
        // A failed start is followed by a stop as well, before the empty result tells the caller
        // there is nothing to report.
        object.stop();
        return {};
    }
    complete = object.wait(acquisition);
    // The stop comes before the counts are printed and the frames taken; a frame delivered after
    // take_frames() would be left behind in the engine.
    object.stop();
    const Engine& engine = object.engine();
    std::printf("frames acquired %llu, delivered %llu (frames %llu, interval %llu)\n",
                (unsigned long long)engine.frames_acquired(),
                (unsigned long long)engine.frames_delivered(),
                (unsigned long long)acquisition.frames, (unsigned long long)acquisition.interval);
    // Running out of time is not the end: the frames kept so far are still returned for the
    // report, and complete keeps the caller from writing them.
    if (!complete)
        std::fprintf(stderr, "velm-imaq-host: timed out after %.1f s\n",
                     acquisition.timeout.count() / 1000.0);
    return object.engine().take_frames();
}

void report_frames(const std::vector<FramePtr>& frames) {
    // Times are shown relative to the first frame, which reads 0.000000. front() must not be
    // called on an empty vector, hence the test.
    const double first = frames.empty() ? 0 : frames.front()->time();
    for (size_t i = 0; i < frames.size(); ++i)
        std::printf("  frame %zu: %d x %d, type %s, %.6f s\n", i + 1, frames[i]->width(),
                    frames[i]->height(), frame_type_text(frames[i]->type()).c_str(),
                    frames[i]->time() - first);
}

bool write_files(const Command& command, const FrameArrays& arrays) {
    std::string error;
    // Frames of another size bring a warning only and do not change the result.
    if (arrays.other_size)
        std::fprintf(stderr, "velm-imaq-host: %zu frames of another size are not written\n",
                     arrays.other_size);
    // An empty name means that output was not asked for. The MAT-file goes first, and if it fails
    // no pictures are written.
    if (!command.mat_file.empty()) {
        if (!write_mat_file(command.mat_file, command.variable, arrays, error)) {
            std::fprintf(stderr, "velm-imaq-host: %s\n", error.c_str());
            return false;
        }
        std::printf("wrote %s: %s (uint8 %zu x %zu x 3 x %zu), %s_times\n",
                    command.mat_file.c_str(), command.variable.c_str(), arrays.height, arrays.width,
                    arrays.count, command.variable.c_str());
    }
    if (!command.picture_dir.empty()) {
        if (!write_picture_files(command.picture_dir, command.variable, arrays, error)) {
            std::fprintf(stderr, "velm-imaq-host: %s\n", error.c_str());
            return false;
        }
        std::printf("wrote %zu picture files into %s\n", arrays.count, command.picture_dir.c_str());
    }
    return true;
}

} // namespace

int acquire(const Command& command) {
    bool ok = false;
    {
        // The toolbox has to be destroyed before report_leaks(), or memory it still holds would be
        // counted as leaked.
        Toolbox toolbox;
        std::string error;
        VideoInput* object =
            toolbox.videoinput(command.adaptor, command.device_id, command.format, error);
        if (!object) {
            std::fprintf(stderr, "velm-imaq-host: %s\n", error.c_str());
            // Nothing was acquired, so this way out gives its error and skips the leak report.
            return 1;
        }
        describe(*object);
        bool complete = false;
        if (apply_sets(*object, command)) {
            std::vector<FramePtr> frames = run(*object, command.acquisition, complete);
            report_frames(frames);
            const FrameArrays arrays = to_arrays(frames);
            // The arrays are used without the frames from here on, so the images' kit memory is
            // given back before the files are written.
            frames.clear();
            // Writing is tried only after a complete acquisition; with neither output asked for,
            // write_files() succeeds at once.
            ok = complete && write_files(command, arrays);
        }
        // The object is removed while its toolbox is still whole, and the reset follows.
        toolbox.remove(object);
        toolbox.reset();
    }
    // report_leaks() stands first so that it runs even when ok is false. A leak alone is enough
    // for status 1.
    return report_leaks() && ok ? 0 : 1;
}

bool report_leaks() {
    const auto left = velm::imaqkit::outstanding_allocations();
    // Blocks decide rather than bytes, since a leaked block of size 0 adds no bytes.
    if (left.blocks == 0) {
        std::printf("kit memory: nothing leaked\n");
        return true;
    }
    std::fprintf(stderr, "velm-imaq-host: kit memory leaked: %zu blocks, %zu bytes\n", left.blocks,
                 left.bytes);
    return false;
}

} // namespace velm::imaqhost
