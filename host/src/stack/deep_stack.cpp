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
// every target we build for), found once per thread.
struct stack_bounds {
    std::uintptr_t low = 0;
    bool known = false;

    stack_bounds() {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
        void* address = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attr, &address, &size) == 0 && size > 0) {
            low = reinterpret_cast<std::uintptr_t>(address);
            known = true;
        }
        pthread_attr_destroy(&attr);
    }
};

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
    thread_local const stack_bounds bounds;
    if (!bounds.known) return false;
    // The frame address, not a local's: AddressSanitizer may keep locals
    // on a stack of its own elsewhere.
    const auto at = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (at < bounds.low) return false;
    return at - bounds.low < reserve;
}

}  // namespace zendra::stack
