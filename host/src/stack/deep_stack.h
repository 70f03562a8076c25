// Stack for the passes whose recursion follows the nesting of a world.
//
// The reader recurses once per nested node, and how much stack a level
// takes depends on the build (about ten times more with sanitizers) while
// the thread it is called on may have as little as `ulimit -s` gives. So
// the reader runs on a thread of its own whose stack is sized for the
// nesting limit in any build (`on_deep_stack`), and the passes that must
// run on the caller's thread (the walk, which talks to OpenGL) ask
// `stack_is_low` before each level and stop there instead of overflowing.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace zendra::stack {

// Room for max_nesting_depth levels of the reader at the largest frames
// (sanitizer builds) with a wide margin; only the pages touched are ever
// made resident.
constexpr std::size_t deep_stack_bytes = std::size_t(256) << 20;

// Runs `job` to its end on a thread with a stack of deep_stack_bytes and
// returns once it has. Runs it on the calling thread when no such thread
// can be made (the job then still has its own depth checks).
void run_on_deep_stack(const std::function<void()>& job);

// `f()`'s result, computed on a deep stack; what it throws is thrown here.
template <class F>
auto on_deep_stack(F&& f) -> std::invoke_result_t<F&> {
    using result = std::invoke_result_t<F&>;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<result>) {
        run_on_deep_stack([&] {
            try { f(); } catch (...) { failure = std::current_exception(); }
        });
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<result> out;
        run_on_deep_stack([&] {
            try { out.emplace(f()); } catch (...) { failure = std::current_exception(); }
        });
        if (failure) std::rethrow_exception(failure);
        return std::move(*out);
    }
}

// True when less than `reserve` bytes of the calling thread's stack are
// left below the caller's frame: a recursive pass stops descending there.
constexpr std::size_t default_reserve = std::size_t(256) << 10;
bool stack_is_low(std::size_t reserve = default_reserve);

}  // namespace zendra::stack
