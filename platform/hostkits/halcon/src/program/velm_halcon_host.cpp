// velm-halcon-host: the simulated acquisition host on the command line. It opens the first
// board through an interface in "rgb" with 8 bits per channel, grabs images (synchronously, or
// through the harness's emulated asynchronous grabbing) and writes each grab as a TIFF file.
#include "command_line.h"
#include "tiff/tiff.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace velm::halconhost;

namespace {

// take_calls empties all the record lists, not only the spy calls, so each call prints just what
// came since the last one.
void print_spy() {
    for (const auto& call : velm::halcon::take_calls().spy)
        std::printf("spy: %s, line %d: %s\n", call.file.c_str(), int(call.line), call.text.c_str());
}

// The index is padded to three digits, so 7 gives image007.tif and 1000 gives image1000.tif. The
// largest unsigned index makes 19 characters, which fit the buffer.
std::string file_name(const Command& command, unsigned index) {
    char name[32];
    std::snprintf(name, sizeof name, "image%03u.tif", index);
    return (std::filesystem::path(command.output_dir) / name).string();
}

// Grabs, reports and writes the images; false at the first failure.
bool grab_all(Host& host, Host::Handle handle, const Command& command) {
    for (unsigned i = 1; i <= command.frames; ++i) {
        Images images;
        // The time covers the grab alone; printing the trace and writing the file come after it is
        // taken.
        const auto start = std::chrono::steady_clock::now();
        const HAcqErr result = command.emulate_async
                                   ? host.grab_async(handle, images, command.max_delay)
                                   : host.grab(handle, images);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        // Printed before the result is checked, so that a failed grab shows its trace as well.
        if (command.spy)
            print_spy();
        // A grab that succeeds without images counts as a failure too, because images[0] is read
        // below.
        if (result != HACQ_OK || images.size() == 0) {
            std::fprintf(stderr, "velm-halcon-host: grab %u failed (%d)\n", i, int(result));
            return false;
        }
        // The line is left open for the file name, which is added once the file is written; the
        // error message below therefore starts with a line break.
        std::printf("image %u: %zu x %d x %d, %.1f ms", i, images.size(), int(images[0].width),
                    int(images[0].height), took.count());
        if (!command.output_dir.empty()) {
            std::string error;
            const std::string file = file_name(command, i);
            if (!write_tiff(file, images, error)) {
                std::fprintf(stderr, "\nvelm-halcon-host: %s\n", error.c_str());
                return false;
            }
            std::printf(", %s", file.c_str());
        }
        std::printf("\n");
    }
    return true;
}

int run(const Command& command) {
    if (!command.output_dir.empty()) {
        // The error code keeps create_directories from throwing. It is not read: a directory that
        // could not be made shows up when write_tiff cannot create its file.
        std::error_code ec;
        std::filesystem::create_directories(command.output_dir, ec);
    }
    if (command.spy) {
        // Switched on before the interface is opened, so that its calls during the opening can be
        // traced.
        HROInfo.spy = 1;
        HROInfo.spy_framegrabber = 1;
    }
    Host host(command.version);
    if (command.emulate_async)
        host.emulate_async(true);
    OpenParams params;
    // Eight bits per channel match the 8-bit samples that write_tiff stores.
    params.set(HACQ_DEF_COLOR_SPACE, std::string("rgb")).set(HACQ_DEF_BITS_PER_CHANNEL, 8);
    Host::Handle handle = 0;
    const HAcqErr opened = host.open(command.interface_name, params, handle);
    // Comes before the check of the result, as the trace is most useful when the opening failed.
    if (command.spy)
        print_spy();
    if (opened != HACQ_OK) {
        std::fprintf(stderr, "velm-halcon-host: open failed (%d)%s%s\n", int(opened),
                     host.load_error().empty() ? "" : ": ", host.load_error().c_str());
        return 1;
    }
    std::printf("opened %s (interface version %d)%s\n", command.interface_name.c_str(),
                int(command.version),
                command.emulate_async ? ", emulated asynchronous grabbing" : "");
    const bool grabbed = grab_all(host, handle, command);
    // Asked before the close, while the handle is still valid.
    if (command.emulate_async && host.dropped(handle))
        std::printf("images dropped for their age: %llu\n",
                    static_cast<unsigned long long>(host.dropped(handle)));
    // The handle is closed after a failed grab as well, and a failed close alone is enough for
    // exit status 1.
    const HAcqErr closed = host.close(handle);
    return grabbed && closed == HACQ_OK ? 0 : 1;
}

} // namespace

// The exit status is 2 for a bad command line, 1 when opening, grabbing, writing or closing
// failed, and 0 otherwise.
int main(int argc, char** argv) {
    std::string error;
    const auto command = parse_command_line(argc, argv, error);
    if (!command) {
        std::fprintf(stderr, "velm-halcon-host: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    return run(*command);
}
