// RunLoop: the one main loop, for every host.
//
// It shows the first picture, then goes round: the host's events and
// keystrokes, the iterations owed at the pace, the picture. Paced, the
// iterations owed are counted by the IterationPacer from a monotonic clock;
// flat out, they run for the host's slice between polls, and so do they at
// a pace faster than the machine (what is owed and not run in the slice
// stays owed), so a key is seen within a frame at any pace; at a pace of 0
// none run, the picture holds and a key ends the run as the intro's poll
// would. Stop signals end the run between iterations, and so does the end
// of the run's duration.
//
// The iterations to start at run in slices of `start_batch_slice`, one per
// round before the first picture; between slices the stop signals are
// looked at and the host is polled, so a signal or a key ends even a batch
// of minutes within a fraction of a second.
//
// `step` is one round. The blocking `run` calls it and waits between rounds
// through the host; a host that is called back by its environment once per
// frame (a browser) calls `step` from that callback instead.
#pragma once

#include "hosts/common/host.h"
#include "hosts/common/pacer.h"
#include "hosts/common/run_settings.h"
#include "intro/intro_driver.h"
#include "intro/keyboard.h"

#include <chrono>
#include <cstdint>

namespace hosts {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual Clock::time_point now() = 0;
};

// The machine's monotonic clock.
MonotonicClock& machine_clock();

// Redirected input that can tell, without waiting, whether the first poll
// would find something (a byte, or the end of the input). Until it does,
// the loop runs no iteration, so that the poll's read does not block: the
// host goes on drawing and taking its events, and stops end the run.
class PendingInput {
public:
    virtual ~PendingInput() = default;
    virtual bool ready() = 0;
};

class RunLoop {
public:
    // While the host shows nothing, the loop comes round this often.
    static constexpr Nanoseconds unseen_round = std::chrono::milliseconds(40);
    // Flat out, the clock and the stop signals are looked at once per this
    // many iterations.
    static constexpr std::uint64_t flat_out_batch = 32;
    // How long a slice of the start batch runs between two polls.
    static constexpr Nanoseconds start_batch_slice = std::chrono::milliseconds(50);

    // `keyboard` is the driver's; the loop polls it itself only while the
    // pace is 0.
    // `pending`, when given, is what `keyboard.redirected` reads.
    RunLoop(Host& host, intro::IntroDriver& driver, intro::KeyQueue& keys, intro::KeyboardInput keyboard,
        RunSettings const& settings, MonotonicClock& clock = machine_clock(), PendingInput* pending = nullptr);

    // One round at `now`. The first rounds run the iterations to start at,
    // a slice each, and the last of them shows the first picture; each
    // later one takes the host's events, runs the iterations owed and
    // presents the picture. Returns whether the run goes on; once it returns
    // false it always does.
    bool step(Clock::time_point now);
    // When the next round is wanted, after one at `now`.
    Clock::time_point next_step(Clock::time_point now) const;
    // Rounds, and waits between them through the host, until the run ends.
    void run();

    // Iterations run, the one that ended the run included.
    std::uint64_t iterations() const { return m_iterations; }
    bool ended() const { return m_ended; }
    // Whether the first picture is up: the start batch is done.
    bool started() const { return m_started; }

private:
    bool flat_out() const { return !m_settings.iterations_per_second.has_value(); }
    bool held_still() const { return m_settings.iterations_per_second == 0u; }
    std::uint64_t iterations_left() const;
    // The end of the host's flat-out slice that starts now.
    Clock::time_point slice_end() const;
    // Each returns false when the run ended.
    bool iterate();
    bool run_iterations(std::uint64_t count);
    bool run_flat_out();
    // One slice of the start batch; false when the run ended.
    bool run_start_slice();
    bool show_first_picture();
    bool run_owed(std::uint64_t owed);
    bool a_key_ends_the_hold();
    bool present();
    bool end();
    bool past_the_duration(Clock::time_point now) const;
    // Whether the first poll would still wait for redirected input; false
    // for good once it would not.
    bool waiting_for_input();
    // The rest of the first round, once nothing has to be waited for.
    bool start_running(Clock::time_point now);

    Host& m_host;
    intro::IntroDriver& m_driver;
    intro::KeyQueue& m_keys;
    intro::KeyboardInput m_keyboard;
    RunSettings m_settings;
    MonotonicClock& m_clock;
    IterationPacer m_pacer;
    std::uint64_t m_iterations = 0;
    std::uint64_t m_since_present = 0;
    // When --duration ends the run.
    std::optional<Clock::time_point> m_deadline;
    bool m_recording_changes = false;
    bool m_started = false;
    PendingInput* m_pending;
    // The start batch waits for the redirected input its first poll reads.
    bool m_start_batch_owed = false;
    bool m_ended = false;
};

}  // namespace hosts
