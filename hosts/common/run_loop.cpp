#include "hosts/common/run_loop.h"

#include "hosts/common/process.h"

#include <algorithm>
#include <limits>

namespace hosts {

namespace {

class MachineClock final : public MonotonicClock {
public:
    Clock::time_point now() override { return Clock::now(); }
};

}  // namespace

MonotonicClock& machine_clock()
{
    static MachineClock clock;
    return clock;
}

RunLoop::RunLoop(Host& host, intro::IntroDriver& driver, intro::KeyQueue& keys, intro::KeyboardInput keyboard,
    RunSettings const& settings, MonotonicClock& clock, PendingInput* pending)
    : m_host(host)
    , m_driver(driver)
    , m_keys(keys)
    , m_keyboard(keyboard)
    , m_settings(settings)
    , m_clock(clock)
    , m_pacer(settings.iterations_per_second.value_or(0))
    , m_pending(keyboard.redirected ? pending : nullptr)
{
}

std::uint64_t RunLoop::iterations_left() const
{
    if (!m_settings.iteration_limit)
        return std::numeric_limits<std::uint64_t>::max();
    return *m_settings.iteration_limit - std::min(m_iterations, *m_settings.iteration_limit);
}

bool RunLoop::iterate()
{
    intro::RunState const state = m_driver.run_iteration();
    ++m_iterations;
    ++m_since_present;
    return state == intro::RunState::running;
}

// True does not mean that count iterations ran: the limit may have cut them short, which
// iterations_left() tells.
bool RunLoop::run_iterations(std::uint64_t count)
{
    for (count = std::min(count, iterations_left()); count > 0; --count) {
        if (!iterate())
            return false;
    }
    return true;
}

Clock::time_point RunLoop::slice_end() const
{
    Nanoseconds const slice = m_host.flat_out_slice();
    Clock::time_point const start = m_clock.now();
    // Compared before adding, since start + slice would overflow for a slice such as
    // Nanoseconds::max().
    return slice >= Clock::time_point::max() - start ? Clock::time_point::max() : start + slice;
}

bool RunLoop::run_flat_out()
{
    Clock::time_point until = slice_end();
    if (m_deadline)
        until = std::min(until, *m_deadline);
    std::uint64_t const every = m_settings.present_every;
    do {
        // Batches are cut to end where a picture is due: with present_every at 100 they run 32,
        // 32, 32 and 4, then present.
        std::uint64_t batch = flat_out_batch;
        if (every > 0)
            batch = std::min(batch, every - std::min(every, m_since_present));
        if (!run_iterations(batch))
            return false;
        if (every > 0 && m_since_present >= every && !present())
            return false;
        if (iterations_left() == 0)
            return true;
    } while (!stop_requested() && m_clock.now() < until);
    return true;
}

bool RunLoop::run_owed(std::uint64_t owed)
{
    if (owed <= flat_out_batch)
        return run_iterations(owed);
    Clock::time_point const until = slice_end();
    while (owed > 0) {
        std::uint64_t const batch = std::min(owed, flat_out_batch);
        if (!run_iterations(batch))
            return false;
        // Of 100 owed, a slice that ends after two batches leaves 36 to put back.
        owed -= batch;
        if (iterations_left() == 0 || stop_requested() || m_clock.now() >= until)
            break;
    }
    m_pacer.put_back(owed);
    return true;
}

bool RunLoop::a_key_ends_the_hold()
{
    intro::PollResult const poll = intro::poll_key(m_keyboard);
    return poll.end_of_input || !poll.key.empty();
}

bool RunLoop::present()
{
    m_since_present = 0;
    return m_host.present(m_driver.surface(), m_iterations);
}

bool RunLoop::past_the_duration(Clock::time_point now) const
{
    return m_deadline && now >= *m_deadline;
}

bool RunLoop::end()
{
    m_ended = true;
    return false;
}

bool RunLoop::run_start_slice()
{
    Clock::time_point const now = m_clock.now();
    Clock::time_point const until
        = start_batch_slice >= Clock::time_point::max() - now ? Clock::time_point::max() : now + start_batch_slice;
    while (m_iterations < m_settings.start_at) {
        std::uint64_t const batch = std::min(m_settings.start_at - m_iterations, flat_out_batch);
        if (!run_iterations(batch))
            return false;
        if (iterations_left() == 0 || stop_requested() || m_clock.now() >= until)
            break;
    }
    if (m_iterations >= m_settings.start_at || iterations_left() == 0)
        return true;
    // Between slices: a signal ends the run, and a key the host takes ends
    // it at the next slice's first iteration, as it would later.
    return !stop_requested() && m_host.poll(m_keys);
}

bool RunLoop::show_first_picture()
{
    m_started = true;
    m_since_present = 0;
    return m_host.show_first_picture(m_driver.surface(), m_iterations, m_keys);
}

bool RunLoop::waiting_for_input()
{
    if (m_pending && m_pending->ready())
        m_pending = nullptr;
    return m_pending != nullptr;
}

bool RunLoop::start_running(Clock::time_point now)
{
    if (m_start_batch_owed) {
        m_start_batch_owed = false;
        if (!run_iterations(m_settings.start_at) || !present())
            return end();
    }
    // The pace counts from here: a wait for input owes no iterations.
    m_pacer.start(now);
    return true;
}

bool RunLoop::step(Clock::time_point now)
{
    if (m_ended)
        return false;
    if (!m_started) {
        if (!m_recording_changes) {
            m_recording_changes = true;
            m_driver.record_changes(m_host.dirty_region());
        }
        // Redirected input is read by the first iteration's poll, which may
        // wait for it a long time: the set-up picture is shown before that
        // poll, start batch or not.
        m_start_batch_owed = m_keyboard.redirected != nullptr && m_settings.start_at > 0;
        if (!m_start_batch_owed) {
            // The start batch runs in slices: a signal or a key between two
            // of them ends the run.
            if (!run_start_slice())
                return end();
            if (m_iterations < m_settings.start_at && iterations_left() > 0)
                return true;
        }
        if (!show_first_picture())
            return end();
        Clock::time_point const started = m_clock.now();
        if (m_settings.duration)
            m_deadline = started + *m_settings.duration;
        if (waiting_for_input()) {
            m_pacer.start(started);
            return true;
        }
        return start_running(started);
    }

    if (stop_requested() || !m_host.poll(m_keys) || iterations_left() == 0)
        return end();
    if (m_pending) {
        // No iteration until the input is there: the window goes on being
        // drawn where it needs it, and the duration still ends the run.
        if (past_the_duration(now) || (m_host.showing() && !present()))
            return end();
        if (waiting_for_input())
            return true;
        if (!start_running(m_clock.now()))
            return false;
    }
    // The round at the end of the duration still runs what was owed until
    // then and shows it, then ends the run.
    bool const last_round = past_the_duration(now);
    bool const showing = m_host.showing();
    if (held_still()) {
        if (a_key_ends_the_hold())
            return end();
    } else if (flat_out()) {
        // Flat out, a picture nobody sees is not worth running for.
        if (showing && !last_round && !run_flat_out())
            return end();
    } else if (!run_owed(m_pacer.take_owed(now))) {
        return end();
    }
    if (stop_requested() || iterations_left() == 0)
        return end();
    if (showing && !present())
        return end();
    if (last_round)
        return end();
    return true;
}

Clock::time_point RunLoop::next_step(Clock::time_point now) const
{
    Clock::time_point next;
    if (!m_started || m_ended)
        next = now;
    else if (!m_host.showing() || m_pending)
        next = now + unseen_round;
    else if (flat_out())
        next = now;
    else
        next = m_pacer.next_due();
    if (std::optional<Clock::time_point> const wake = m_host.wake_time())
        next = std::min(next, *wake);
    if (m_deadline)
        next = std::min(next, *m_deadline);
    return next;
}

void RunLoop::run()
{
    while (step(m_clock.now()))
        m_host.wait_until(next_step(m_clock.now()), m_keys);
}

}  // namespace hosts
