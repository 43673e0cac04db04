// The main loop allocates nothing after set-up: this binary counts every
// call of the global operator new while the intro runs many iterations,
// banner and star field included.
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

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

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
