// bbs-intro-window: the program with the window host in it, which
// bbs-intro hands a window run over to.
#include "hosts/program/program.h"
#include "hosts/window/window_host.h"

int main(int argc, char** argv)
{
    return hosts::run_program(argc, argv,
        [](hosts::WindowSettings const& settings, char**, std::string&) { return hosts::make_window_host(settings); });
}
