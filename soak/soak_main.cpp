// bbs_soak: runs the headless intro for a very long time and checks, after
// every main-loop iteration, the invariants that must hold however long the
// intro runs, and that resident memory does not grow.
//
//   bbs_soak [ITERATIONS]        (default 1000000000)
//
// The intro runs on an empty key queue, so it never ends by itself. After
// each iteration n (counted from 1):
// - the star index is odd, 1..79; the sweep count is 1..15; the random state
//   is below 2^24; every star lies within [0, 640] x [0, 350]; each drift
//   component is at most 25 in magnitude;
// - the banner position is 48 exactly when n is a multiple of 481 and lower
//   than the step before otherwise, and k steps into a cycle the tail is
//   48 - (k + 4) / 10 bytes long (48 at the cycle's start);
// - the banner colour is at most 15 and rounds to 0..15, to 0 only in the
//   first 120 steps; it is exactly 1.0 at steps 3601, 6962, ... (every 3361)
//   and higher than the step before at every other step.
// Resident memory (VmRSS) after 10^6 iterations must equal that at the end.
// Prints the time, the rate and both RSS figures; exits 1 on any failure.
#include "display/numeric.h"
#include "intro/intro_driver.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::uint64_t default_iterations = 1'000'000'000;
constexpr std::uint64_t rss_checkpoint = 1'000'000;
constexpr std::uint64_t progress_every = 100'000'000;

constexpr std::uint64_t banner_cycle = 481;
constexpr std::int16_t banner_length = 48;
constexpr std::uint64_t first_colour_restart = 3601;
constexpr std::uint64_t colour_period = 3361;
constexpr std::uint64_t last_step_with_colour_0 = 120;

// Resident memory in kB: all of it (VmRSS) and its anonymous part (RssAnon),
// read without allocating so that the reading itself cannot move the
// figures; -1 where they cannot be read.
struct Resident {
    long total = -1;
    long anonymous = -1;
};

long status_field(char const* status, char const* end, char const* name)
{
    char const* line = std::strstr(status, name);
    if (!line)
        return -1;
    line += std::strlen(name);
    while (*line == ' ' || *line == '\t')
        ++line;
    long value = 0;
    auto const [after, error] = std::from_chars(line, end, value);
    return error == std::errc {} && after != line ? value : -1;
}

Resident resident_memory()
{
    int const fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[8192];
    ssize_t const got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0)
        return {};
    buffer[got] = '\0';
    return { status_field(buffer, buffer + got, "\nVmRSS:"), status_field(buffer, buffer + got, "\nRssAnon:") };
}

void print_progress(std::uint64_t n, double seconds, Resident memory)
{
    std::printf("soak: %llu iterations, %.1f s, RSS %ld kB (anonymous %ld kB)\n", static_cast<unsigned long long>(n),
        seconds, memory.total, memory.anonymous);
    std::fflush(stdout);
}

class InvariantChecker {
public:
    // Returns what is wrong after iteration `n`, or nullptr.
    char const* check(intro::IntroDriver const& driver, std::uint64_t n)
    {
        if (char const* failure = check_stars(driver.star_field()))
            return failure;
        if (char const* failure = check_banner(driver.banner_typer(), n))
            return failure;
        if (driver.completed_iterations() != n)
            return "the driver's iteration count is off";
        return nullptr;
    }

private:
    static bool is_whole(float value) { return static_cast<float>(static_cast<long>(value)) == value; }

    static char const* check_stars(intro::StarField const& stars)
    {
        float const index = stars.star_index();
        if (!(index >= 1.0f && index <= 79.0f) || !is_whole(index) || static_cast<long>(index) % 2 != 1)
            return "the star index is not odd in 1..79";
        float const sweeps = stars.sweep_count();
        if (!(sweeps >= 1.0f && sweeps <= 15.0f) || !is_whole(sweeps))
            return "the sweep count left 1..15";
        if (stars.random_state() >= (1u << 24))
            return "the random state left 24 bits";
        if (!(stars.drift_x() >= -25.0f && stars.drift_x() <= 25.0f)
            || !(stars.drift_y() >= -25.0f && stars.drift_y() <= 25.0f))
            return "a drift component exceeds 25";
        bool inside = true;
        for (std::size_t i = 1; i < stars.table_size(); ++i) {
            float const x = stars.star_x(i);
            float const y = stars.star_y(i);
            inside &= x >= 0.0f && x <= 640.0f && y >= 0.0f && y <= 350.0f;
        }
        return inside ? nullptr : "a star left [0, 640] x [0, 350]";
    }

    char const* check_banner(intro::BannerTyper const& banner, std::uint64_t n)
    {
        float const position = banner.banner_pos();
        std::uint64_t const k = n % banner_cycle;
        if (k == 0) {
            if (position != static_cast<float>(banner_length))
                return "the banner did not restart at 48 after 481 steps";
        } else if (!(position < m_previous_position)) {
            return "the banner position did not move back";
        }
        auto const expected_tail = k == 0 ? banner_length : static_cast<std::int16_t>(banner_length - (k + 4) / 10);
        if (banner.banner_tail().length() != expected_tail)
            return "the banner tail has the wrong length";
        m_previous_position = position;

        float const colour = banner.banner_colour();
        if (!(colour <= 15.0f))
            return "the banner colour is above 15";
        std::int16_t const rounded = display::round_to_int16(colour);
        if (rounded < 0 || rounded > 15)
            return "the banner colour does not round to 0..15";
        if (rounded == 0 && n > last_step_with_colour_0)
            return "the banner colour is 0 after the first 120 steps";
        bool const restart = n >= first_colour_restart && (n - first_colour_restart) % colour_period == 0;
        if (restart) {
            if (colour != 1.0f)
                return "the banner colour did not restart at exactly 1.0";
        } else if (!(colour > m_previous_colour)) {
            return "the banner colour did not rise";
        }
        m_previous_colour = colour;
        return nullptr;
    }

    float m_previous_position = static_cast<float>(banner_length);
    float m_previous_colour = 0.0f;
};

bool parse_count(std::string_view text, std::uint64_t& count)
{
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc {} && end == text.data() + text.size() && !text.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t iterations = default_iterations;
    if (argc > 2 || (argc == 2 && !parse_count(argv[1], iterations))) {
        std::fprintf(stderr, "usage: bbs_soak [ITERATIONS]   (default %llu)\n",
            static_cast<unsigned long long>(default_iterations));
        return 2;
    }

    // Everything that allocates happens before the loop: the driver, the
    // star tables, and standard output's buffer (by this first line).
    std::printf("soak: %llu iterations\n", static_cast<unsigned long long>(iterations));
    std::fflush(stdout);
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    InvariantChecker checker;
    // The first use of a library function maps its code pages, which counts
    // in VmRSS; the reading and the progress line run once here, so that
    // their own first use does not show as growth later.
    resident_memory();
    print_progress(0, 0.0, resident_memory());

    Resident at_checkpoint;
    auto const start = std::chrono::steady_clock::now();
    for (std::uint64_t n = 1; n <= iterations; ++n) {
        if (driver->run_iteration() != intro::RunState::running) {
            std::printf(
                "soak: FAILED at iteration %llu: the run ended with no key\n", static_cast<unsigned long long>(n));
            return 1;
        }
        if (char const* failure = checker.check(*driver, n)) {
            std::printf("soak: FAILED at iteration %llu: %s\n", static_cast<unsigned long long>(n), failure);
            return 1;
        }
        if (n == rss_checkpoint)
            at_checkpoint = resident_memory();
        if (n % progress_every == 0)
            print_progress(
                n, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), resident_memory());
    }
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Resident const at_end = resident_memory();

    std::printf("soak: %llu iterations in %.1f s, %.3g iterations/s\n", static_cast<unsigned long long>(iterations),
        seconds, seconds > 0 ? static_cast<double>(iterations) / seconds : 0.0);
    if (iterations < rss_checkpoint) {
        std::printf("soak: RSS %ld kB at the end (fewer than %llu iterations: not compared)\n", at_end.total,
            static_cast<unsigned long long>(rss_checkpoint));
        return 0;
    }
    std::printf("soak: RSS %ld kB (anonymous %ld kB) after %llu iterations, %ld kB (anonymous %ld kB) at the end\n",
        at_checkpoint.total, at_checkpoint.anonymous, static_cast<unsigned long long>(rss_checkpoint), at_end.total,
        at_end.anonymous);
    if (at_end.total != at_checkpoint.total || at_end.total < 0) {
        std::printf("soak: FAILED: resident memory changed\n");
        return 1;
    }
    std::printf("soak: passed\n");
    return 0;
}
