// Items of work shared out to worker processes from one queue: each worker
// takes the next item when it is free, a worker that dies or runs past its
// time is seen and replaced, and the workers end with the pool. Nothing
// here knows what an item is; the batch renders scenes with it.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

namespace zendra::headless {

enum class item_outcome {
    done,       // the work said it succeeded
    failed,     // the work said it failed (and said why itself)
    died,       // the worker died on it; `why` names the signal or status
    timed_out,  // it ran past the time limit; its worker was killed
    stopped,    // the pool was stopped by a signal while it ran
};

struct pool_work {
    std::size_t count = 0;   // items 0 .. count - 1, taken in order
    unsigned int jobs = 1;   // workers at most
    double timeout = 0.0;    // seconds an item may take; 0: no limit
    // Runs in a worker: the item's messages go to `out` and `err`, which
    // reach the pool's caller in the order written. True for success.
    std::function<bool(std::size_t item, std::ostream& out, std::ostream& err)> run;
    // Runs in each new worker before its first item.
    std::function<void()> worker_started;
    // Runs here: the messages a worker wrote, as it wrote them.
    std::function<void(bool to_err, const std::string& text)> relay;
    // Runs here once per item, when its outcome is known.
    std::function<void(std::size_t item, item_outcome outcome, const std::string& why)> finished;
};

// What became of the pool as a whole.
struct pool_result {
    bool started = false;    // false: no worker could be made, nothing ran
    int stop_signal = 0;     // SIGINT or SIGTERM when one stopped the pool
    std::size_t untaken = 0; // items never given to a worker (after a stop)
};

// Runs every item in worker processes forked from this one. SIGINT and
// SIGTERM received meanwhile are passed on to the workers, which are
// waited for; the items not yet taken are left, counted in `untaken`.
// Each worker dies with this process (its parent-death signal is SIGKILL,
// tied to the calling thread). Only call it while the process is safe to
// fork: no OpenGL driver started, no other threads that matter.
pool_result run_pool(const pool_work& work);

// "killed by signal 9 (Killed)", "exited with status 3".
std::string describe_exit(int wait_status);

}  // namespace zendra::headless
