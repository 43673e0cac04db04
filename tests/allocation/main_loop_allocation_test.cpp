// The main loop allocates nothing after set-up: this binary counts every
// call of the global operator new while the intro runs many iterations,
// banner and star field included, on its own and in the hosts' run loop.
#include "hosts/common/run_loop.h"
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {

std::atomic<long> g_allocations { 0 };

}  // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, std::nothrow_t const& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(MainLoopAllocation, NoAllocationAfterSetUp)
{
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    long const before_set_up = g_allocations.load();
    driver->set_up();
    // The set-up allocates the two star tables, so the counter is alive.
    EXPECT_GE(g_allocations.load() - before_set_up, 2);

    long const before_loop = g_allocations.load();
    // Several banner cycles and drift changes.
    for (int i = 0; i < 20'000; ++i)
        ASSERT_EQ(driver->run_iteration(), intro::RunState::running);
    EXPECT_EQ(g_allocations.load() - before_loop, 0);
}

// A host that shows nothing, on a clock that moves a little with each
// reading and to the deadline with each wait.
class StillHost final : public hosts::Host, public hosts::MonotonicClock {
public:
    hosts::Clock::time_point now() override { return m_now += std::chrono::microseconds(10); }
    bool open(std::string&) override { return true; }
    bool present(display::GraphicsSurface const&, std::uint64_t) override { return true; }
    bool poll(intro::KeyQueue&) override { return true; }
    void wait_until(hosts::Clock::time_point deadline, intro::KeyQueue&) override
    {
        m_now = std::max(m_now + std::chrono::microseconds(100), deadline);
    }
    int close(intro::IntroDriver const&, std::uint64_t) override { return 0; }

private:
    hosts::Clock::time_point m_now {};
};

TEST(MainLoopAllocation, NoAllocationInTheRunLoopsRounds)
{
    intro::KeyQueue keys;
    intro::KeyboardInput const keyboard { &keys, nullptr };
    auto driver = std::make_unique<intro::IntroDriver>(keyboard);
    driver->set_up();
    StillHost host;
    for (std::optional<std::uint32_t> const pace :
        { std::optional<std::uint32_t> { 250 }, std::optional<std::uint32_t> {} }) {
        hosts::RunSettings settings;
        settings.iterations_per_second = pace;
        hosts::RunLoop loop(host, *driver, keys, keyboard, settings, host);
        long const before = g_allocations.load();
        for (int round = 0; round < 2'000; ++round) {
            ASSERT_TRUE(loop.step(host.now()));
            host.wait_until(loop.next_step(host.now()), keys);
        }
        EXPECT_GT(loop.iterations(), 1'000u);
        EXPECT_EQ(g_allocations.load() - before, 0);
    }
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
