#include "stack/deep_stack.h"

#include <pthread.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace zendra::stack {

namespace {

void* run_job(void* job) {
    (*static_cast<const std::function<void()>*>(job))();
    return nullptr;
}

// The lowest address of the calling thread's stack (stacks grow down on
// every target we build for), or 0 when it cannot be found.
std::uintptr_t lowest_stack_address() {
    std::uintptr_t low = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0 && size > 0)
        low = reinterpret_cast<std::uintptr_t>(address);
    pthread_attr_destroy(&attr);
    return low;
}

// The threads whose stacks were found, most recent last: a walk asks at
// every level, and finding the main thread's stack reads /proc. Kept out
// of thread-local storage, which the library otherwise has none of (and
// which LeakSanitizer's exit scan stumbles over next to the driver's).
struct known_stack {
    pthread_t thread;
    std::uintptr_t low;
};
std::mutex known_mutex;
std::vector<known_stack> known;
constexpr std::size_t most_known = 64;

std::uintptr_t stack_low_of_this_thread() {
    const pthread_t self = pthread_self();
    std::lock_guard<std::mutex> lock(known_mutex);
    for (auto k = known.rbegin(); k != known.rend(); ++k)
        if (pthread_equal(k->thread, self)) return k->low;
    // A thread id may be reused once its thread has ended: the table is
    // emptied now and then rather than trusted forever.
    if (known.size() >= most_known) known.clear();
    const std::uintptr_t low = lowest_stack_address();
    known.push_back({self, low});
    return low;
}

}  // namespace

void run_on_deep_stack(const std::function<void()>& job) {
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        started = pthread_attr_setstacksize(&attr, deep_stack_bytes) == 0 &&
                  pthread_create(&thread, &attr, run_job, const_cast<std::function<void()>*>(&job)) == 0;
        pthread_attr_destroy(&attr);
    }
    if (started) pthread_join(thread, nullptr);
    else job();
}

bool stack_is_low(std::size_t reserve) {
    const std::uintptr_t stack_low = stack_low_of_this_thread();
    if (stack_low == 0) return false;
    // The frame address, not a local's: AddressSanitizer may keep locals
    // on a stack of its own elsewhere.
    const auto at = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (at < stack_low) return false;
    return at - stack_low < reserve;
}

}  // namespace zendra::stack
