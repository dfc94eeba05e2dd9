// velm-imaq-host: the simulated image-acquisition toolbox on the command line.
#include "acquire_command.h"

#include <cstdio>

using namespace velm::imaqhost;

namespace {

// Runs one parsed command: registering an adaptor, listing the hardware or acquiring. A command
// line that does not parse ends with status 2 and the usage text, a failed registration with 1.
// The listing also answers 1 when an adaptor did not load or the leak report fails.
int hwinfo() {
    int status = 0;
    {
        // The inner block ends the session before report_leaks runs, so hardware and modules still
        // held are not counted as leaks.
        Toolbox toolbox;
        std::fputs(hardware_listing(toolbox.hwinfo()).c_str(), stdout);
        for (const auto& adaptor : toolbox.hwinfo())
            if (!adaptor->module)
                status = 1;
    }
    return report_leaks() ? status : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto command = parse_command_line(argc, argv, error);
    if (!command) {
        std::fprintf(stderr, "velm-imaq-host: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    switch (command->kind) {
    case Command::Kind::register_adaptor:
        if (!register_adaptor(command->path, error)) {
            std::fprintf(stderr, "velm-imaq-host: %s\n", error.c_str());
            return 1;
        }
        std::printf("registered adaptor %s\n", adaptor_name(command->path).c_str());
        return 0;
    case Command::Kind::hwinfo:
        return hwinfo();
    case Command::Kind::acquire:
        return acquire(*command);
    }
    return 2;
}
