// Placeholder until the SDL2 window host lands: it never opens.
#include "hosts/window/window_host.h"

namespace hosts {

namespace {

class UnavailableWindowHost final : public Host {
public:
    bool open(std::string& reason) override
    {
        reason = "no display host is built yet (use --headless)";
        return false;
    }
    void run(intro::IntroDriver&, intro::KeyQueue&) override { }
    int close(intro::IntroDriver const&) override { return 0; }
};

}  // namespace

std::unique_ptr<Host> make_window_host(Options const&)
{
    return std::make_unique<UnavailableWindowHost>();
}

}  // namespace hosts
