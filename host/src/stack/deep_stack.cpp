#include "stack/deep_stack.h"

#include <pthread.h>

#include <cstdint>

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

// Found once per thread; plain values, so that the thread's storage needs
// no constructor.
thread_local std::uintptr_t stack_low = 0;
thread_local bool stack_low_found = false;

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
    if (!stack_low_found) {
        stack_low = lowest_stack_address();
        stack_low_found = true;
    }
    if (stack_low == 0) return false;
    // The frame address, not a local's: AddressSanitizer may keep locals
    // on a stack of its own elsewhere.
    const auto at = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (at < stack_low) return false;
    return at - stack_low < reserve;
}

}  // namespace zendra::stack
