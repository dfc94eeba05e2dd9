// velm-dshow-capture: lists the video and audio input devices, records from capture filters into
// an AVI file, or shows a filter's or capture pin's property pages.
//
//   velm-dshow-capture --list
//   velm-dshow-capture [--video NAME] [--audio NAME] [--video-compressor NAME]
//                      [--audio-compressor NAME] [--format N] [--bits 16|24]
//                      (--frames N | --seconds S) --output FILE.avi
//   velm-dshow-capture --pages filter|pin (--video NAME | --audio NAME)
//
// Without --video and --audio it records from "Velmora Capture Video" and "Velmora Capture
// Audio". Exit codes: 0 done, 1 bad arguments, 2 the graph could not be built or run.
#include "capture_graph.h"

#include "velm/ui/gui_thread.h"

#include <objbase.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace velm::dshow::capture;

namespace {

// These values are returned from main unchanged as the process exit code.
enum Exit { kDone = 0, kUsage = 1, kFailed = 2 };

void usage() {
    std::fprintf(
        stderr,
        "usage: velm-dshow-capture --list\n"
        "       velm-dshow-capture [--video NAME] [--audio NAME] [--video-compressor NAME]\n"
        "                          [--audio-compressor NAME] [--format N] [--bits 16|24]\n"
        "                          (--frames N | --seconds S) --output FILE.avi\n"
        "       velm-dshow-capture --pages filter|pin (--video NAME | --audio NAME)\n");
}

std::u16string widen(const char* text) {
    const std::string s(text);
    return std::u16string(s.begin(), s.end());
}

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Zero frames or seconds means that limit is not set; parse requires at least one of them for a
// recording.
struct Arguments {
    bool list = false;
    std::string pages; // "filter" or "pin"
    CaptureOptions options;
    uint64_t frames = 0;
    double seconds = 0;
};

// Fills a and answers false for anything that should lead to the usage text. A repeated option
// overwrites the earlier value.
bool parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--list") {
            a.list = true;
            continue;
        }
        // Every option other than --list takes a value, so one standing last is an error. The next
        // argument is taken as the value whatever it looks like, even if it starts with dashes.
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        char* end = nullptr;
        if (arg == "--video")
            a.options.video = widen(value);
        else if (arg == "--audio")
            a.options.audio = widen(value);
        else if (arg == "--video-compressor")
            a.options.video_compressor = widen(value);
        else if (arg == "--audio-compressor")
            a.options.audio_compressor = widen(value);
        else if (arg == "--format")
            a.options.video_caps = int(std::strtol(value, &end, 10));
        else if (arg == "--bits")
            a.options.audio_bits = int(std::strtol(value, &end, 10));
        else if (arg == "--frames")
            a.frames = std::strtoull(value, &end, 10);
        else if (arg == "--seconds")
            a.seconds = std::strtod(value, &end);
        else if (arg == "--output")
            a.options.output = value;
        else if (arg == "--pages")
            a.pages = value;
        else
            return false;
        // Only the numeric options set end, to the first character not converted. "30" leaves it
        // at the terminator and passes; "30x" leaves it at the x and is refused. Text options keep
        // it null.
        if (end && *end)
            return false;
    }
    // Listing takes precedence over the other options and skips their checks, but the whole
    // command line must still have parsed.
    if (a.list)
        return true;
    // The comparison holds when exactly one device is named: video alone gives false != true,
    // while both or neither give equal sides and are refused.
    if (!a.pages.empty())
        return (a.pages == "filter" || a.pages == "pin") &&
               (a.options.video.empty() != a.options.audio.empty());
    // The defaults apply only when neither device is named, so naming just one records that stream
    // alone.
    if (a.options.video.empty() && a.options.audio.empty()) {
        a.options.video = u"Velmora Capture Video";
        a.options.audio = u"Velmora Capture Audio";
    }
    const bool bits_ok =
        a.options.audio_bits == 0 || a.options.audio_bits == 16 || a.options.audio_bits == 24;
    return bits_ok && !a.options.output.empty() && (a.frames > 0 || a.seconds > 0);
}

int list() {
    std::printf("Video input devices:\n");
    for (const auto& name : ListDevices(CLSID_VideoInputDeviceCategory))
        std::printf("  %s\n", narrow(name).c_str());
    std::printf("Audio input devices:\n");
    for (const auto& name : ListDevices(CLSID_AudioInputDeviceCategory))
        std::printf("  %s\n", narrow(name).c_str());
    return kDone;
}

int pages(int argc, char** argv, const Arguments& a) {
    // parse has made sure that exactly one of the two names is set, so an empty video name means
    // audio.
    const bool video = !a.options.video.empty();
    HRESULT hr = S_OK;
    ComPtr<IBaseFilter> filter =
        video ? BindDevice(CLSID_VideoInputDeviceCategory, a.options.video, &hr)
              : BindDevice(CLSID_AudioInputDeviceCategory, a.options.audio, &hr);
    if (!filter) {
        std::fprintf(stderr, "velm-dshow-capture: no filter \"%s\" (0x%08X)\n",
                     narrow(video ? a.options.video : a.options.audio).c_str(), unsigned(hr));
        return kFailed;
    }
    // The application object must exist before any property page creates a widget. Being declared
    // first, it also outlives gui, and both last until the modal frame has closed.
    QApplication app(argc, argv);
    velm::ui::GuiThread gui;
    hr = ShowPages(filter.get(), a.pages == "pin", video ? MEDIATYPE_Video : MEDIATYPE_Audio);
    if (FAILED(hr)) {
        std::fprintf(stderr, "velm-dshow-capture: the pages could not be shown (0x%08X)\n",
                     unsigned(hr));
        return kFailed;
    }
    return kDone;
}

int record(const Arguments& a) {
    // The failure returns below need no Stop of their own, because the destructor stops whatever
    // part of the graph was started.
    CaptureGraph graph;
    std::string error;
    if (FAILED(graph.Build(a.options, error))) {
        std::fprintf(stderr, "velm-dshow-capture: %s\n", error.c_str());
        return kFailed;
    }
    HRESULT hr = graph.Run();
    if (FAILED(hr)) {
        std::fprintf(stderr, "velm-dshow-capture: running the graph failed: 0x%08X\n",
                     unsigned(hr));
        return kFailed;
    }
    const bool ok = graph.Wait(a.frames, a.seconds);
    graph.Stop();
    // Read after Stop, so that frames delivered between the end of the wait and the stop are
    // counted too. The counts are printed even when the graph reported an error, ahead of the
    // failure exit.
    const CaptureCounts counts = graph.Counts();
    std::printf("video frames delivered: %ld\nvideo frames dropped: %ld\n", counts.delivered,
                counts.dropped);
    if (!ok) {
        std::fprintf(stderr, "velm-dshow-capture: the graph stopped with an error\n");
        return kFailed;
    }
    return kDone;
}

} // namespace

int main(int argc, char** argv) {
    Arguments a;
    if (!parse(argc, argv, a))
        return usage(), kUsage;
    // Has to come before the first CoCreateInstance on this thread, which all three modes below
    // reach.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Each mode keeps its COM pointers in locals, so they are released by the time CoUninitialize
    // runs. Keep it that way: a pointer held here in main would outlive it.
    int result = a.list ? list() : !a.pages.empty() ? pages(argc, argv, a) : record(a);
    CoUninitialize();
    return result;
}
