/*
 * Forks worker processes that run one item at a time, while the parent watches their sockets and a
 * signal pipe in one poll loop. The parent sends an item as an 8-byte number; the worker answers
 * with message records and then a done record, which frees it for the next number. A closed
 * channel or an overrun time limit leads to reap, which collects the process, reports the item it
 * held and tries to spawn a replacement. Once a stop signal is recorded no more items are handed
 * out, and the loop runs on until the last worker is gone.
 */
#include "headless/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <vector>

namespace zendra::headless {

namespace {

using clock = std::chrono::steady_clock;

// How long workers told to stop may take before they are killed.
constexpr double stop_grace_seconds = 3.0;

// What a worker sends back, each a record: its kind, the length of what
// follows, and that many bytes.
constexpr char out_record = 'o';
constexpr char err_record = 'e';
constexpr char done_record = 'd';  // the item (8 bytes), then 1 for success or 0
constexpr std::size_t header_size = 1 + sizeof(std::uint32_t);

// A socket may accept only part of the data, so this goes on from where the last write ended and
// retries after an interrupting signal.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// End of stream counts as failure, which is what ends the loop in serve once the pool has shut
// down its sending side.
bool read_all(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sends header and body from one buffer. A 5-byte body makes a 10-byte record: kind, 4 length
// bytes, body. The length is in the machine's own byte order, as both ends run on the same
// machine; read_from must parse the same layout.
void send_record(int fd, char kind, const char* data, std::size_t size) {
    std::string record(header_size, '\0');
    record[0] = kind;
    const auto length = static_cast<std::uint32_t>(size);
    std::memcpy(&record[1], &length, sizeof length);
    record.append(data, size);
    // A parent that has gone away ends the worker by SIGPIPE.
    write_all(fd, record.data(), record.size());
}

// A worker's message stream: each whole line written reaches the pool as
// a record of one kind at once, so that what a worker said before it died
// is not lost, and no line is cut by another's.
class record_buffer : public std::streambuf {
public:
    record_buffer(int fd, char kind) : fd_(fd), kind_(kind) {}
    ~record_buffer() override { sync(); }

protected:
    // No put area is set up, so each character written singly arrives here.
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (c == '\n') send_lines();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        line_.append(s, static_cast<std::size_t>(n));
        // Searching only the new text is enough: line_ holds no newline between calls, since whole
        // lines are sent as soon as they are complete.
        if (std::memchr(s, '\n', static_cast<std::size_t>(n))) send_lines();
        return n;
    }
    // Also sends an unfinished line, so a message without a final newline still gets out when the
    // stream is flushed.
    int sync() override {
        if (!line_.empty()) send_record(fd_, kind_, line_.data(), line_.size());
        line_.clear();
        return 0;
    }

private:
    // Needs a newline in line_. With "ab\ncd" the end is 3: "ab\n" is sent and "cd" stays for
    // later.
    void send_lines() {
        const std::size_t end = line_.rfind('\n') + 1;
        send_record(fd_, kind_, line_.data(), end);
        line_.erase(0, end);
    }

    int fd_;
    char kind_;
    std::string line_;
};

// In a worker: takes items until the pool says there are no more.
[[noreturn]] void serve(int fd, const pool_work& work) {
    record_buffer out_buffer(fd, out_record), err_buffer(fd, err_record);
    std::ostream out(&out_buffer), err(&err_buffer);
    if (work.worker_started) work.worker_started();
    // Blocks here between items; the number read is echoed back in the done record.
    for (std::uint64_t item = 0; read_all(fd, reinterpret_cast<char*>(&item), sizeof item);) {
        bool ok = false;
        try {
            ok = work.run(static_cast<std::size_t>(item), out, err);
        } catch (const std::exception& e) {
            // ok is still false here, so the item counts as failed and the worker lives on to take
            // another.
            err << e.what() << '\n';
        }
        // Both streams must be flushed before the done record: the channel keeps order, so the
        // pool relays the item's messages before it reports the outcome.
        out.flush();
        err.flush();
        char done[sizeof item + 1];
        std::memcpy(done, &item, sizeof item);
        done[sizeof item] = ok ? 1 : 0;
        send_record(fd, done_record, done, sizeof done);
    }
    // _exit skips exit handlers and static destructors inherited from the parent, and stdio
    // flushing with them, hence the flush by hand.
    std::fflush(nullptr);
    _exit(0);
}

// The stop signal's way from its handler to the loop.
int signal_pipe[2] = {-1, -1};

// Only an async-signal-safe write happens here; the loop does the rest. errno is restored because
// the interrupted code may be about to read it, and the non-blocking pipe keeps a full buffer from
// hanging the handler.
void on_stop_signal(int signal_number) {
    const int saved = errno;
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const ssize_t n = write(signal_pipe[1], &byte, 1);
    errno = saved;
}

const int stop_signals[] = {SIGINT, SIGTERM};

class pool {
public:
    explicit pool(const pool_work& work) : work_(work), parent_(getpid()) {}

    // The handlers are in place before the first fork and the previous ones are put back after the
    // loop, before the pipe they write to is closed.
    pool_result run() {
        if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return result_;
        struct sigaction catcher {};
        catcher.sa_handler = on_stop_signal;
        sigemptyset(&catcher.sa_mask);
        struct sigaction before[std::size(stop_signals)];
        for (std::size_t i = 0; i < std::size(stop_signals); ++i)
            sigaction(stop_signals[i], &catcher, &before[i]);

        // Zero jobs counts as one, and there are never more workers than items: 8 jobs for 3 items
        // start 3.
        const std::size_t first = std::min<std::size_t>(std::max(work_.jobs, 1u), work_.count);
        for (std::size_t w = 0; w < first; ++w) spawn();
        result_.started = !workers_.empty() || work_.count == 0;
        if (result_.started) loop();

        for (std::size_t i = 0; i < std::size(stop_signals); ++i)
            sigaction(stop_signals[i], &before[i], nullptr);
        close(signal_pipe[0]);
        close(signal_pipe[1]);
        signal_pipe[0] = signal_pipe[1] = -1;
        // next_ is the number of items handed out or given up on: at 4 of 10, 6 are untaken.
        result_.untaken = work_.count - next_;
        return result_;
    }

private:
    struct worker {
        pid_t pid = -1;
        int fd = -1;
        bool busy = false;
        std::size_t item = 0;
        clock::time_point since;
        std::string input;  // bytes of records not yet whole
    };

    // On failure workers_ is left as it was, so callers judge success by whether it is empty.
    void spawn() {
        if (stopping() || next_ >= work_.count) return;
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);  // else the worker's copy of a buffer is written twice
        const pid_t pid = fork();
        if (pid == 0) {
            close(pair[0]);
            become_worker();
            serve(pair[1], work_);
        }
        // If the parent kept this end open, it would not see end of stream when the worker dies.
        close(pair[1]);
        if (pid < 0) {
            close(pair[0]);
            return;
        }
        worker w;
        w.pid = pid;
        w.fd = pair[0];
        workers_.push_back(w);
        give_next(workers_.back());
    }

    // In the new worker: nothing of the pool's but its own channel, the
    // default stop signals, and death with the parent.
    void become_worker() {
        // A copy kept here would hold a sibling's channel open after the pool had closed it.
        for (const worker& w : workers_) close(w.fd);
        close(signal_pipe[0]);
        close(signal_pipe[1]);
        for (int s : stop_signals) signal(s, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent_) _exit(1);  // the parent died before the line above
    }

    bool stopping() const { return result_.stop_signal != 0; }

    void give_next(worker& w) {
        w.busy = false;
        if (stopping() || next_ >= work_.count) {
            // Only the sending direction is closed, so records still on their way can be read.
            shutdown(w.fd, SHUT_WR);  // the worker ends when it reads no more
            return;
        }
        const std::uint64_t item = next_;
        // MSG_NOSIGNAL turns a broken channel into an error here instead of a SIGPIPE that would
        // end the pool.
        if (send(w.fd, &item, sizeof item, MSG_NOSIGNAL) != ssize_t(sizeof item))
            return;  // it died: the item stays for the next worker
        ++next_;
        w.busy = true;
        w.item = static_cast<std::size_t>(item);
        w.since = clock::now();
    }

    void loop() {
        clock::time_point stop_deadline{};
        while (!workers_.empty()) {
            // Rebuilt on each pass, as workers come and go: slot 0 is the signal pipe and worker i
            // sits in slot i + 1.
            std::vector<pollfd> fds{{signal_pipe[0], POLLIN, 0}};
            for (const worker& w : workers_) fds.push_back({w.fd, POLLIN, 0});
            const int ready = poll(fds.data(), fds.size(), wait_ms(stop_deadline));
            // An interrupted poll leaves ready negative, so revents is not looked at, but the
            // deadlines below are still checked.
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0 && (fds[0].revents & POLLIN)) take_signals(stop_deadline);
            // From the back, so that removing a worker keeps the others' places.
            for (std::size_t i = workers_.size(); i-- > 0;)
                if (ready > 0 && fds[i + 1].revents) read_from(i);
            kill_overdue();
            if (stopping() && clock::now() >= stop_deadline)
                for (const worker& w : workers_) kill(w.pid, SIGKILL);
        }
    }

    // Milliseconds until the nearest deadline, or -1 to wait without limit. An item 4 s into a 10
    // s limit gives 6000. Rounding up keeps a remainder of 0.4 ms from becoming 0 and spinning the
    // loop; a wait cut to a minute merely polls again.
    int wait_ms(clock::time_point stop_deadline) const {
        clock::time_point until = clock::time_point::max();
        if (stopping()) until = stop_deadline;
        if (work_.timeout > 0.0)
            for (const worker& w : workers_)
                if (w.busy)
                    until = std::min(until, w.since + std::chrono::duration_cast<clock::duration>(
                                                          std::chrono::duration<double>(
                                                              work_.timeout)));
        if (until == clock::time_point::max()) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now());
        return static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
    }

    void take_signals(clock::time_point& stop_deadline) {
        char got[16];
        for (ssize_t n; (n = read(signal_pipe[0], got, sizeof got)) > 0;) {
            // The first signal decides the result and the deadline; later ones are just drained
            // from the pipe.
            if (stopping()) continue;
            result_.stop_signal = got[0];
            stop_deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                               std::chrono::duration<double>(stop_grace_seconds));
            for (worker& w : workers_) {
                kill(w.pid, result_.stop_signal);
                if (!w.busy) shutdown(w.fd, SHUT_WR);
            }
        }
    }

    void read_from(std::size_t index) {
        char data[65536];
        ssize_t n;
        do n = read(workers_[index].fd, data, sizeof data);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            reap(index, item_outcome::died);
            return;
        }
        worker& w = workers_[index];
        w.input.append(data, static_cast<std::size_t>(n));
        std::size_t used = 0;
        // A read may end inside a record or bring several. "hi\n" travels as 8 bytes: with 6 of
        // them here the loop breaks and the rest is awaited.
        while (w.input.size() - used >= header_size) {
            std::uint32_t length = 0;
            std::memcpy(&length, &w.input[used + 1], sizeof length);
            if (w.input.size() - used - header_size < length) break;
            const char kind = w.input[used];
            const std::string body = w.input.substr(used + header_size, length);
            used += header_size + length;
            if (kind == done_record && body.size() == sizeof(std::uint64_t) + 1) {
                const bool ok = body.back() == 1;
                w.busy = false;
                if (work_.finished)
                    work_.finished(w.item, ok ? item_outcome::done : item_outcome::failed, "");
                give_next(w);
            } else if ((kind == out_record || kind == err_record) && work_.relay) {
                work_.relay(kind == err_record, body);
            }
        }
        w.input.erase(0, used);
    }

    // The worker at `index` has ended (or is made to): its item, if it
    // had one, ends as `outcome`, and a new worker takes its place.
    void reap(std::size_t index, item_outcome outcome) {
        // A copy, since erasing destroys the element while its pid, item and busy flag are still
        // needed.
        worker w = workers_[index];
        workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(index));
        close(w.fd);
        int status = 0;
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A worker that ended while idle, as after its channel was shut down, has no item to
        // report.
        if (w.busy && work_.finished) {
            if (stopping() && outcome == item_outcome::died) outcome = item_outcome::stopped;
            work_.finished(w.item, outcome, describe_exit(status));
        }
        spawn();
        // While other workers live, the remaining items are left to them.
        if (workers_.empty() && !stopping() && next_ < work_.count) {
            // No worker can be made now: what is left fails, each by name.
            const std::string why = std::string("no worker process: ") + std::strerror(errno);
            for (; next_ < work_.count; ++next_)
                if (work_.finished) work_.finished(next_, item_outcome::died, why);
        }
    }

    void kill_overdue() {
        if (work_.timeout <= 0.0) return;
        const clock::time_point now = clock::now();
        // Going backwards matters: reap erases place i and may append a replacement, leaving the
        // lower places unchanged.
        for (std::size_t i = workers_.size(); i-- > 0;) {
            const worker& w = workers_[i];
            if (!w.busy || std::chrono::duration<double>(now - w.since).count() < work_.timeout)
                continue;
            kill(w.pid, SIGKILL);
            reap(i, item_outcome::timed_out);
        }
    }

    const pool_work& work_;
    const pid_t parent_;
    std::vector<worker> workers_;
    std::size_t next_ = 0;
    pool_result result_;
};

}  // namespace

std::string describe_exit(int wait_status) {
    if (WIFSIGNALED(wait_status)) {
        const int s = WTERMSIG(wait_status);
        const char* name = strsignal(s);
        return "killed by signal " + std::to_string(s) + (name ? std::string(" (") + name + ")" : "");
    }
    if (WIFEXITED(wait_status)) return "exited with status " + std::to_string(WEXITSTATUS(wait_status));
    return "ended with wait status " + std::to_string(wait_status);
}

pool_result run_pool(const pool_work& work) { return pool(work).run(); }

}  // namespace zendra::headless
