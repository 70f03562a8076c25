// One script's ECMAScript heap, on duktape: an allocator that caps the
// heap's bytes, a deadline that the engine's interrupt check reads, and a
// global object with nothing that reaches outside the heap.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "duktape.h"
#include "script/limits.h"

namespace zendra::script {

// Why a call into a script failed, and where.
struct failure {
    std::string message;  // "TypeError: ..." as the engine names it
    std::string file;     // the script's own file name as it was compiled
    int line = 0;         // in the script's own text; 0 when unknown
    std::string stack;    // the engine's traceback, when the error has one
    bool timed_out = false;
    bool out_of_memory = false;
};

// How deep calls into scripts may nest (scripts setting each other's
// eventIns directly).
constexpr int max_nested_calls = 32;

class heap {
public:
    explicit heap(const limits& l);
    ~heap();
    heap(const heap&) = delete;
    heap& operator=(const heap&) = delete;

    // False when the heap could not be made, or after an engine fault:
    // nothing may run on it then.
    bool usable() const { return ctx_ != nullptr && !broken_; }
    duk_context* context() const { return ctx_; }
    const limits& bounds() const { return limits_; }

    // Runs `f` (with `nargs` values from the stack, leaving `nrets`, at
    // least one) as a protected call within the time budget. On failure
    // the stack holds `nrets` undefined values and `why` says what went
    // wrong.
    bool run(duk_safe_call_function f, void* udata, duk_idx_t nargs, duk_idx_t nrets, failure& why);

    // Used by the engine's allocator and interrupt check.
    struct accounting {
        std::size_t used = 0;
        std::size_t cap = 0;
        bool refused = false;  // an allocation was refused since the last call began
        double deadline = 0.0; // steady-clock seconds; 0 when nothing runs
        bool expired = false;
        bool interrupted = false;       // the engine's check has stopped the script
        unsigned since_clock = 0;       // allocations since the allocator last read the clock
        std::jmp_buf* fault = nullptr;  // where an engine fault returns to
        void* owner = nullptr;          // the script the heap runs
        std::uint64_t random = 0;       // Math.random's state: the same start in every heap
    };

    // The heap's owner, from inside a function the engine calls.
    static void* owner(duk_context* ctx);
    void set_owner(void* o) { account_.owner = o; }

private:
    void describe_error(failure& why, duk_idx_t nrets);

    limits limits_;
    accounting account_;
    duk_context* ctx_ = nullptr;
    bool broken_ = false;
};

// Steady-clock seconds.
double monotonic_seconds();

}  // namespace zendra::script
