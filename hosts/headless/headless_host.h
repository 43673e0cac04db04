// The headless host: runs the intro with no display and no keyboard.
//
// It runs the set-up and then a fixed number of main-loop iterations flat
// out, and when the run ends, whichever way (the count reached, redirected
// input exhausted, a stop signal, a run-time error), writes the raster as a
// PNG. Redirected standard input works as everywhere, so `< FILE` ends the
// run at the first poll. This is the host that tests and screenshots build on.
#pragma once

#include "hosts/common/host.h"

#include <cstdint>
#include <string>

namespace hosts {

class HeadlessHost final : public Host {
public:
    HeadlessHost(std::uint64_t iterations, std::string screenshot_path);

    bool open(std::string& reason) override;
    void run(intro::IntroDriver& driver, intro::KeyQueue& keys) override;
    int close(intro::IntroDriver const& driver) override;

private:
    std::uint64_t m_iterations;
    std::string m_screenshot_path;
};

}  // namespace hosts
