#include "script/engine.h"

#include "zendra/browser.h"

#include <algorithm>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace zendra::script {

double monotonic_seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

namespace {

using accounting = heap::accounting;

// The clock as of the system's last tick (a few milliseconds coarse, and
// far cheaper to read): enough for deadlines of a good part of a second
// and for the time calls add up to, read twice in every call.
double coarse_seconds() {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0) return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
#endif
    return monotonic_seconds();
}

}  // namespace

// Every block carries its size in front, so that frees and reallocations
// keep the count exact, and its place in the heap's table of blocks, so
// that a heap cut off in the middle of a call can still be freed (a table
// rather than a list: freeing a block then touches no other block); the
// header keeps the engine's 8-byte alignment.
struct alignas(std::max_align_t) block_header {
    std::size_t size;
    std::size_t slot;
};

namespace {

constexpr std::size_t header = sizeof(block_header);

void link(accounting& a, block_header* b) {
    auto& t = *a.blocks;
    if (t.free_slots.empty()) {
        // Room first (this may throw, with nothing changed yet), for the
        // new slot and for every slot to come free: freeing never allocates.
        if (t.slots.size() == t.slots.capacity() || t.free_slots.capacity() < t.slots.capacity()) {
            t.slots.reserve(std::max<std::size_t>(64, 2 * t.slots.size()));
            t.free_slots.reserve(t.slots.capacity());
        }
        b->slot = t.slots.size();
        t.slots.push_back(b);
        return;
    }
    b->slot = t.free_slots.back();
    t.free_slots.pop_back();
    t.slots[b->slot] = b;
}

void unlink(accounting& a, block_header* b) {
    auto& t = *a.blocks;
    t.slots[b->slot] = nullptr;
    t.free_slots.push_back(b->slot);
}

// The engine checks the time only between bytecode instructions; a
// built-in that runs long in native code (joining a huge array, building a
// long string) allocates as it goes, so the allocator looks at the clock
// too, every so many requests, and once the time is up refuses them all
// (the engine retries a refused request after collecting garbage, so a
// refusal now and then would only slow it down), which ends the built-in.
// Once the engine's own check has stopped the script the allocator
// refuses nothing for time: the error that reports the stop needs memory.
// Past the hard deadline either of them cuts the call off.
constexpr unsigned clock_every = 64;

int nested_calls_now();

[[noreturn]] void cut_off(accounting& a) { std::longjmp(*a.cut_jump, 2); }

// Cut off only from the heap's outermost call with no other call inside
// it under way, so that no call of another heap is left half done.
bool past_hard_deadline(const accounting& a, double now) {
    return a.cut_jump && a.hard_deadline > 0.0 && now > a.hard_deadline && nested_calls_now() == a.cut_level;
}

bool out_of_time(accounting& a) {
    if (a.deadline == 0.0) return false;
    if (++a.since_clock < clock_every) return a.expired && !a.interrupted;
    a.since_clock = 0;
    const double now = monotonic_seconds();
    if (a.expired && past_hard_deadline(a, now)) cut_off(a);
    if (a.interrupted) return false;
    a.expired = a.expired || now > a.deadline;
    return a.expired;
}

void* capped_alloc(void* udata, duk_size_t size) {
    auto& a = *static_cast<accounting*>(udata);
    if (size == 0) return nullptr;
    if (out_of_time(a) || size > a.cap || a.used > a.cap - size) {
        a.refused = true;
        return nullptr;
    }
    auto* block = static_cast<block_header*>(std::malloc(size + header));
    if (!block) {
        a.refused = true;
        return nullptr;
    }
    block->size = size;
    try {
        link(a, block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        a.refused = true;
        return nullptr;
    }
    a.used += size;
    return reinterpret_cast<unsigned char*>(block) + header;
}

block_header* header_of(void* ptr) {
    return reinterpret_cast<block_header*>(static_cast<unsigned char*>(ptr) - header);
}

void capped_free(void* udata, void* ptr) {
    if (!ptr) return;
    auto& a = *static_cast<accounting*>(udata);
    block_header* block = header_of(ptr);
    a.used -= block->size;
    unlink(a, block);
    std::free(block);
}

void* capped_realloc(void* udata, void* ptr, duk_size_t size) {
    if (!ptr) return capped_alloc(udata, size);
    if (size == 0) {
        capped_free(udata, ptr);
        return nullptr;
    }
    auto& a = *static_cast<accounting*>(udata);
    block_header* block = header_of(ptr);
    const std::size_t old = block->size;
    if (size > old && (out_of_time(a) || size - old > a.cap || a.used > a.cap - (size - old))) {
        a.refused = true;
        return nullptr;
    }
    auto* grown = static_cast<block_header*>(std::realloc(block, size + header));
    if (!grown) {
        a.refused = true;
        return nullptr;
    }
    grown->size = size;
    a.blocks->slots[grown->slot] = grown;
    a.used = a.used - old + size;
    return reinterpret_cast<unsigned char*>(grown) + header;
}

// An engine fault (an error outside any protected call, which the host
// never leaves room for) ends the heap's use, never the program.
[[noreturn]] void fatal(void* udata, const char*) {
    auto& a = *static_cast<accounting*>(udata);
    if (a.fault) std::longjmp(*a.fault, 1);
    std::abort();
}

// What the engine gives scripts beyond ECMAScript that could reach past
// the heap or its rules: the Duktape object (finalizers, the call stack,
// the garbage collector, error hooks, raw buffers and threads).
const char* const removed_globals[] = {"Duktape"};

duk_ret_t lock_down(duk_context* ctx, void*) {
    duk_push_global_object(ctx);
    for (const char* name : removed_globals) duk_del_prop_string(ctx, -1, name);
    duk_pop(ctx);
    duk_push_undefined(ctx);
    return 1;
}

struct call {
    duk_safe_call_function f;
    void* udata;
};

// The message, file and line of the error on top of the stack, read in a
// protected call of its own: a thrown object's getters are script code.
duk_ret_t read_error(duk_context* ctx, void* udata) {
    auto& why = *static_cast<failure*>(udata);
    if (duk_is_error(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "lineNumber");
        why.line = duk_is_number(ctx, -1) ? static_cast<int>(duk_get_number(ctx, -1)) : 0;
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, "fileName");
        if (duk_is_string(ctx, -1)) why.file = duk_get_string(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, "stack");
        if (duk_is_string(ctx, -1)) why.stack = duk_get_string(ctx, -1);
        duk_pop(ctx);
    }
    why.message = duk_safe_to_string(ctx, -1);
    return 0;
}

}  // namespace

void* heap::owner(duk_context* ctx) {
    duk_memory_functions f;
    duk_get_memory_functions(ctx, &f);
    return f.udata ? static_cast<accounting*>(f.udata)->owner : nullptr;
}

heap::heap(const limits& l) : limits_(l), blocks_(std::make_unique<block_table>()) {
    account_.cap = l.heap_bytes;
    account_.blocks = blocks_.get();
    ctx_ = duk_create_heap(capped_alloc, capped_realloc, capped_free, &account_, fatal);
    if (!ctx_) return;
    failure why;
    const bool locked = run(lock_down, nullptr, 0, 1, why);
    duk_pop(ctx_);
    if (!locked) {
        duk_destroy_heap(ctx_);
        ctx_ = nullptr;
    }
}

heap::~heap() {
    if (!ctx_) return;
    if (broken_) return;  // the engine's state cannot be trusted to free itself
    // Finalizers may run while the heap goes: they get a budget too.
    account_.deadline = monotonic_seconds() + limits_.time_budget;
    std::jmp_buf jump;
    account_.fault = &jump;
    if (setjmp(jump) == 0) duk_destroy_heap(ctx_);
}

namespace {
// Calls into scripts under way on this thread, across all heaps: a script
// that sets another's eventIn directly runs it at once, inside its own
// call, and two that do so to each other would recurse until the stack
// ran out.
int nested_calls = 0;
// The deadline of the outermost call under way. A call nested in it ends
// with it at the latest, so that scripts which make or call scripts
// which do the same are stopped together, within one budget.
double cascade_deadline = 0.0;

// The update under way and what its script calls have spent (see
// shared_budget).
struct update_round {
    double timestamp = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t world = 0;
    double spent = 0.0;
    bool dropped_any = false;
    int spent_in_a_row = 0;  // updates before this one that spent it all
    double scale() const { return std::ldexp(1.0, -std::min(spent_in_a_row, 10)); }
    double left() const { return shared_budget * scale() - spent; }
} round;

int nested_calls_now() { return nested_calls; }
}  // namespace

void begin_update(double timestamp, std::uint64_t world) {
    if (timestamp == round.timestamp && world == round.world) return;
    // Another world, or one that started again (its time went back),
    // begins with the full budgets.
    const bool same_world = world == round.world && !(timestamp < round.timestamp);
    const bool all_spent = round.left() <= 0.0 && same_world;
    round.spent_in_a_row = all_spent ? round.spent_in_a_row + 1 : 0;
    round.world = world;
    round.timestamp = timestamp;
    round.spent = 0.0;
    round.dropped_any = false;
}

void heap::pop_result() {
    if (usable()) duk_pop(ctx_);
}

void heap::throw_away() {
    broken_ = true;
    for (block_header* b : account_.blocks->slots) std::free(b);
    account_.blocks->slots.clear();
    account_.blocks->free_slots.clear();
    account_.used = 0;
    ctx_ = nullptr;
}

bool heap::run(duk_safe_call_function f, void* udata, duk_idx_t nargs, duk_idx_t nrets, failure& why,
               sharing share) {
    if (!usable()) {
        why.message = "the script is not running";
        return false;
    }
    if (nested_calls >= max_nested_calls) {
        why.message = "scripts called each other more than " + std::to_string(max_nested_calls) +
                      " deep; this call was dropped";
        for (duk_idx_t i = 0; i < nargs; ++i) duk_pop(ctx_);
        for (duk_idx_t i = 0; i < nrets; ++i) duk_push_undefined(ctx_);
        return false;
    }
    const bool first = nested_calls == 0 && share != sharing::exempt;
    if (first && share == sharing::droppable && round.left() <= 0.0) {
        why.dropped = true;
        why.first_dropped = !round.dropped_any;
        round.dropped_any = true;
        why.message = "the time all scripts share in one update was spent; this call was dropped";
        for (duk_idx_t i = 0; i < nargs; ++i) duk_pop(ctx_);
        for (duk_idx_t i = 0; i < nrets; ++i) duk_push_undefined(ctx_);
        return false;
    }
    const int level_before = nested_calls;
    struct nesting {
        nesting() { ++nested_calls; }
        ~nesting() { --nested_calls; }
    } counted;
    // Calls nest when a script's Browser call makes the host call back
    // into a script; the outermost call's deadline stands.
    const bool outermost = account_.deadline == 0.0;
    std::jmp_buf jump;
    std::jmp_buf* const outer_fault = account_.fault;
    struct cascade {
        bool first = nested_calls == 1;
        ~cascade() {
            if (first) cascade_deadline = 0.0;
        }
    } whole;
    const double started = coarse_seconds();
    bool shared_cut = false;
    if (outermost) {
        // The host's own set-up keeps the whole budget; a script's code
        // gets less while updates keep spending all the shared time.
        const double own = share == sharing::exempt ? limits_.time_budget
                                                    : std::max(limits_.time_budget * round.scale(), shared_slice);
        account_.deadline = started + own;
        if (whole.first) {
            const double left = std::max(round.left(), share == sharing::kept ? shared_slice : 0.0);
            if (first && left < own) {
                account_.deadline = started + left;
                shared_cut = true;
            }
            cascade_deadline = account_.deadline;
        } else if (cascade_deadline > 0.0 && cascade_deadline < account_.deadline) {
            account_.deadline = cascade_deadline;
        }
        account_.hard_deadline = started + (account_.deadline - started) * hard_stop_factor;
        account_.cut_jump = &jump;
        account_.cut_level = nested_calls;
        account_.expired = false;
        account_.interrupted = false;
        account_.refused = false;
    }
    account_.fault = &jump;
    duk_int_t rc = DUK_EXEC_ERROR;
    volatile int jumped = 0;
    switch (setjmp(jump)) {
    case 0: rc = duk_safe_call(ctx_, f, udata, nargs, nrets); break;
    case 2: jumped = 2; break;
    default: jumped = 1; break;
    }
    account_.fault = outer_fault;
    if (outermost) account_.cut_jump = nullptr;
    if (first) {
        round.spent += coarse_seconds() - started;
        // Stopped at the end of the shared time (as near as the coarse
        // clock tells): the update's time is spent.
        if (account_.expired && (shared_cut || round.left() < shared_slice)) round.spent = shared_budget * round.scale();
    }
    if (jumped == 2) {
        // Cut off: the calls it skipped on the way are no longer under way.
        nested_calls = level_before + 1;
        throw_away();
        why.timed_out = true;
        why.shared_spent = shared_cut;
        why.message = "ran past its time budget and would not stop";
        return false;
    }
    if (jumped) {
        broken_ = true;
        why.message = "the script engine failed";
        if (outermost) account_.deadline = 0.0;
        return false;
    }
    if (rc != DUK_EXEC_SUCCESS) {
        why.timed_out = account_.expired;
        why.shared_spent = why.timed_out && shared_cut;
        why.out_of_memory = account_.refused && !why.timed_out;
        describe_error(why, nrets);
    }
    if (outermost) account_.deadline = 0.0;
    return rc == DUK_EXEC_SUCCESS;
}

void heap::describe_error(failure& why, duk_idx_t nrets) {
    // The error stands where the first result would: read it, then put
    // undefined there, so the caller's stack is as it expects.
    const bool timed_out = why.timed_out;
    account_.deadline = monotonic_seconds() + limits_.time_budget;
    account_.expired = false;
    account_.interrupted = false;
    duk_dup(ctx_, -nrets);
    if (duk_safe_call(ctx_, read_error, &why, 1, 1) != DUK_EXEC_SUCCESS)
        why.message = "an exception that cannot be shown";
    duk_pop(ctx_);
    duk_push_undefined(ctx_);
    duk_replace(ctx_, -(nrets + 1));
    why.timed_out = timed_out;
    if (timed_out) why.message = "ran past its time budget";
    if (why.out_of_memory) why.message = "ran out of memory (" + why.message + ")";
}

}  // namespace zendra::script

// The engine's interrupt check (duktape/duk_config.h). Once the deadline
// has passed it keeps saying so, so that a script catching the error is
// stopped again at once.
extern "C" int zendra_script_timed_out(void* heap_udata) {
    auto* a = static_cast<zendra::script::heap::accounting*>(heap_udata);
    if (!a || a->deadline == 0.0) return 0;
    const double now = zendra::script::monotonic_seconds();
    if (a->expired && zendra::script::past_hard_deadline(*a, now)) zendra::script::cut_off(*a);
    if (!a->expired && now > a->deadline) a->expired = true;
    if (a->expired) a->interrupted = true;
    return a->expired ? 1 : 0;
}

// Math.random (duktape/duk_config.h): splitmix64 on the heap's own state,
// 53 bits of it as a double in [0, 1).
extern "C" double zendra_script_random(void* heap_udata) {
    auto* a = static_cast<zendra::script::heap::accounting*>(heap_udata);
    static std::uint64_t no_heap = 0;
    std::uint64_t& state = a ? a->random : no_heap;
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

// Date's now, in milliseconds: the browser's clock.
extern "C" double zendra_script_now_ms(void) { return zendra::browser::current_time() * 1000.0; }
