// The queue of work shared out to worker processes: each item ends once,
// with its outcome, whatever its worker does.
#include "headless/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using zendra::headless::item_outcome;
using zendra::headless::pool_result;
using zendra::headless::pool_work;
using zendra::headless::run_pool;

// What each item does in its worker, by its number: succeed, fail, be
// killed, abort, exit, or hang.
enum class act { succeed, fail, killed, abort, exit, hang };

// The outcome and the pool's reason text for one item. The tests read the text just for items that
// died, where it names the signal or the exit status.
struct finished_item {
    item_outcome outcome;
    std::string why;
};

// Gathers what one run reports through its callbacks: endings keyed by item number, and the
// relayed output as two strings.
struct pool_run {
    std::map<std::size_t, finished_item> finished;
    std::string out, err;
    pool_result result;
};

// Runs one item per entry of acts and returns what came back. The callbacks hold references to
// acts and r, so both must outlive run_pool, which they do because it is called and returns in
// here.
pool_run run_acts(const std::vector<act>& acts, unsigned int jobs, double timeout = 0.0) {
    pool_run r;
    pool_work work;
    work.count = acts.size();
    work.jobs = jobs;
    work.timeout = timeout;
    work.run = [&acts](std::size_t item, std::ostream& out, std::ostream& err) {
        // Written before the act, so even an item that dies at once has output to relay. The pid
        // names the worker process that ran it.
        out << "item " << item << " from " << getpid() << '\n';
        switch (acts[item]) {
            case act::succeed: return true;
            case act::fail: err << "item " << item << " failed\n"; return false;
            case act::killed: raise(SIGKILL); break;
            case act::abort: abort();
            // _exit leaves without running exit handlers or flushing stdio, so what was written
            // above must reach the caller without that help.
            case act::exit: _exit(3);
            case act::hang: pause(); break;
        }
        return false;
    };
    work.relay = [&r](bool to_err, const std::string& text) { (to_err ? r.err : r.out) += text; };
    work.finished = [&r](std::size_t item, item_outcome outcome, const std::string& why) {
        // This check must come before the assignment below, which would silently overwrite a first
        // ending with a second.
        EXPECT_EQ(r.finished.count(item), 0u) << "item " << item << " ended twice";
        r.finished[item] = {outcome, why};
    };
    r.result = run_pool(work);
    return r;
}

TEST(WorkerPool, EveryItemEndsOnceWhateverItsWorkerDoes) {
    const std::vector<act> acts = {act::succeed, act::killed, act::succeed, act::exit,
                                   act::fail,    act::abort, act::succeed, act::succeed};
    // With one job, the items after the killed one can finish only if the queue goes on after a
    // death. Sixteen jobs is more than the eight items.
    for (unsigned int jobs : {1u, 3u, 16u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const pool_run r = run_acts(acts, jobs);
        EXPECT_TRUE(r.result.started);
        ASSERT_EQ(r.finished.size(), acts.size());
        for (std::size_t i = 0; i < acts.size(); ++i) {
            const finished_item& f = r.finished.at(i);
            switch (acts[i]) {
                case act::succeed: EXPECT_EQ(f.outcome, item_outcome::done) << i; break;
                case act::fail: EXPECT_EQ(f.outcome, item_outcome::failed) << i; break;
                case act::killed:
                    EXPECT_EQ(f.outcome, item_outcome::died);
                    EXPECT_EQ(f.why, "killed by signal 9 (Killed)");
                    break;
                case act::abort:
                    EXPECT_EQ(f.outcome, item_outcome::died);
                    // Just the start is compared, which leaves the signal's description after the
                    // number free.
                    EXPECT_EQ(f.why.rfind("killed by signal 6 ", 0), 0u) << f.why;
                    break;
                case act::exit:
                    EXPECT_EQ(f.outcome, item_outcome::died);
                    EXPECT_EQ(f.why, "exited with status 3");
                    break;
                case act::hang: break;
            }
            // What each item wrote before it ended reached the caller.
            EXPECT_NE(r.out.find("item " + std::to_string(i) + " from"), std::string::npos) << i;
        }
        EXPECT_EQ(r.err, "item 4 failed\n");
    }
}

TEST(WorkerPool, AnItemPastItsTimeIsKilledAndTheRestGoOn) {
    // With a single job, items 1 and 3 can be done only if work resumes after the hanging item
    // before each has been killed.
    const pool_run r = run_acts({act::hang, act::succeed, act::hang, act::succeed}, 1, 0.2);
    ASSERT_EQ(r.finished.size(), 4u);
    EXPECT_EQ(r.finished.at(0).outcome, item_outcome::timed_out);
    EXPECT_EQ(r.finished.at(1).outcome, item_outcome::done);
    EXPECT_EQ(r.finished.at(2).outcome, item_outcome::timed_out);
    EXPECT_EQ(r.finished.at(3).outcome, item_outcome::done);
}

TEST(WorkerPool, ItemsTakenInTurnShareTheWorkers) {
    // Two workers, many quick items: the queue hands them out as each is
    // free, and no worker is started per item.
    const pool_run r = run_acts(std::vector<act>(40, act::succeed), 2);
    ASSERT_EQ(r.finished.size(), 40u);
    std::map<std::string, int> per_worker;
    std::size_t at = 0;
    // Cuts out the pid after each " from ", which is 6 characters long. In "item 7 from 123\n"
    // next is 6 and the newline is at 15, so substr(12, 3) gives "123".
    for (std::size_t next; (next = r.out.find(" from ", at)) != std::string::npos; at = next + 1)
        ++per_worker[r.out.substr(next + 6, r.out.find('\n', next) - next - 6)];
    // One worker may take the whole queue before the other gets an item, so 1 is a valid count
    // too.
    EXPECT_LE(per_worker.size(), 2u);
}

TEST(WorkerPool, NothingToDoStartsNoWorker) {
    const pool_run r = run_acts({}, 4);
    EXPECT_TRUE(r.result.started);
    EXPECT_TRUE(r.finished.empty());
}

}  // namespace
