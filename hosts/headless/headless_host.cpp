#include "hosts/headless/headless_host.h"

#include "hosts/common/process.h"
#include "hosts/headless/png_writer.h"

#include <unistd.h>

namespace hosts {

HeadlessHost::HeadlessHost(std::uint64_t iterations, std::string screenshot_path)
    : m_iterations(iterations)
    , m_screenshot_path(std::move(screenshot_path))
{
}

bool HeadlessHost::open(std::string&)
{
    return true;
}

void HeadlessHost::run(intro::IntroDriver& driver, intro::KeyQueue&)
{
    for (std::uint64_t i = 0; i < m_iterations && !stop_requested(); ++i) {
        if (driver.run_iteration() == intro::RunState::ended)
            return;
    }
}

int HeadlessHost::close(intro::IntroDriver const& driver)
{
    if (m_screenshot_path.empty())
        return 0;
    std::string const error = write_png(m_screenshot_path, driver.surface().pixels(), driver.surface().palette());
    if (error.empty())
        return 0;
    std::string const line = "bbs-intro: " + error + "\n";
    ::write(STDERR_FILENO, line.data(), line.size());
    return 1;
}

}  // namespace hosts
