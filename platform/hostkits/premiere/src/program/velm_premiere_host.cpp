// velm-premiere-host: the simulated video editor's capture window on the command line. It loads
// a record module, records as the options say and prints what happened; the exit code is 0 when
// all went well, 1 when a selector failed or host memory was left, 2 on a usage error.
#include "command_line.h"

#include "velm/ui/gui_thread.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

using namespace velm::premierehost;

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error;
    const auto options = parse_command_line(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "velm-premiere-host: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    velm::ui::GuiThread gui;
    bool ok = false;
    std::string text;
    {
        Session session(*options);
        ok = session.run();
        text = session.report().text();
    }
    std::fputs(text.c_str(), stdout);
    return ok ? 0 : 1;
}
