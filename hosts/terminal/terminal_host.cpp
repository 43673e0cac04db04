// Placeholder until the terminal host lands: it never opens.
#include "hosts/terminal/terminal_host.h"

namespace hosts {

namespace {

class UnavailableTerminalHost final : public Host {
public:
    bool open(std::string& reason) override
    {
        reason = "no terminal host is built yet";
        return false;
    }
    void run(intro::IntroDriver&, intro::KeyQueue&) override { }
    int close(intro::IntroDriver const&) override { return 0; }
};

}  // namespace

std::unique_ptr<Host> make_terminal_host(Options const&)
{
    return std::make_unique<UnavailableTerminalHost>();
}

}  // namespace hosts
