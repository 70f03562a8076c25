// One script's ECMAScript heap, on duktape: an allocator that caps the
// heap's bytes, a deadline that the engine's interrupt check reads, and a
// global object with nothing that reaches outside the heap.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // Stopped by the time all scripts share in one update rather than by
    // its own budget; `dropped`: not run at all, that time being spent
    // (`first_dropped`: the first call so dropped in that update).
    bool shared_spent = false;
    bool dropped = false;
    bool first_dropped = false;
};

// The time all scripts together may run in one update (one timestamp).
// Updates that spend it all in a row halve what each call and the next
// update get (a world of many looping scripts stalls for a few seconds
// in all, not for one budget per script), back to full after an update
// that does not.
constexpr double shared_budget = 1.0;
// A call that goes on past its budget (catching the engine's stop) is cut
// off, its heap thrown away, at this multiple of it.
constexpr double hard_stop_factor = 1.5;
// What a call that must run gets once the shared time is spent.
constexpr double shared_slice = 0.01;

// Calls from now on belong to the update at `timestamp` of world `world`.
void begin_update(double timestamp, std::uint64_t world);

// How deep calls into scripts may nest (scripts setting each other's
// eventIns directly).
constexpr int max_nested_calls = 32;

struct block_header;
// Where every block of a heap is (engine.cpp).
struct block_table {
    std::vector<block_header*> slots;  // null where a block was freed
    std::vector<std::size_t> free_slots;
};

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
    // How a call stands to the time all scripts share in an update: the
    // host's own set-up is not counted against it; the script's own code
    // is, and once it is spent an event call is dropped, while the calls
    // that must run (loading a program, reading its eventOuts) get a short
    // slice of their own.
    enum class sharing { exempt, kept, droppable };
    bool run(duk_safe_call_function f, void* udata, duk_idx_t nargs, duk_idx_t nrets, failure& why,
             sharing share = sharing::exempt);
    // Takes the one result a call left (nothing once the heap is gone).
    void pop_result();

    // Used by the engine's allocator and interrupt check.
    struct accounting {
        std::size_t used = 0;
        std::size_t cap = 0;
        bool refused = false;  // an allocation was refused since the last call began
        double deadline = 0.0; // steady-clock seconds; 0 when nothing runs
        double hard_deadline = 0.0;  // past it the call is cut off
        std::jmp_buf* cut_jump = nullptr;  // where a cut-off returns to: the heap's outermost call
        int cut_level = 0;                 // calls under way (nested_calls) in that call
        bool expired = false;
        block_table* blocks = nullptr;  // every block the heap holds, to free them when it is cut off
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
    void throw_away();  // after a cut-off: frees every block; the heap is unusable

    limits limits_;
    std::unique_ptr<block_table> blocks_;
    accounting account_;
    duk_context* ctx_ = nullptr;
    bool broken_ = false;
};

// Steady-clock seconds.
double monotonic_seconds();

}  // namespace zendra::script
