// bbs-intro: runs the headless and terminal hosts itself and hands a window
// run over to the window program (hosts/program/window_program.h), so that
// it never loads SDL and the display libraries.
#include "hosts/program/program.h"
#include "hosts/program/window_program.h"

int main(int argc, char** argv)
{
    return hosts::run_program(argc, argv,
        [](hosts::WindowSettings const&, char** arguments, std::string& reason) -> std::unique_ptr<hosts::Host> {
            // Returns only when the window program could not be started.
            reason = hosts::run_window_program(arguments);
            return nullptr;
        });
}
