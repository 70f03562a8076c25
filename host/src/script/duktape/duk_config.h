/* The engine's packaged configuration with two changes: the interrupt
 * check that lets the host stop a script past its time budget, and the
 * engine's symbols kept inside our library, so that a program linking the
 * packaged libduktape as well gets no clash. */
#if !defined(ZENDRA_DUK_CONFIG_H)
#define ZENDRA_DUK_CONFIG_H

#include "duk_config_packaged.h"

#if defined(__cplusplus)
extern "C" {
#endif
/* Non-zero once the script running on the heap whose user data this is
 * has used up its time (host/src/script/engine.cpp). */
int zendra_script_timed_out(void* heap_udata);
/* Math.random from a generator of the heap's own, seeded alike in every
 * heap, and Date from the browser's clock: a world's scripts do the same
 * on every run, and in a headless picture Date tells world time. */
double zendra_script_random(void* heap_udata);
double zendra_script_now_ms(void);
#if defined(__cplusplus)
}
#endif

#undef DUK_USE_GET_RANDOM_DOUBLE
#define DUK_USE_GET_RANDOM_DOUBLE(udata) zendra_script_random(udata)
#undef DUK_USE_DATE_GET_NOW
#define DUK_USE_DATE_GET_NOW(ctx) zendra_script_now_ms()

#define DUK_USE_INTERRUPT_COUNTER
#undef DUK_USE_EXEC_TIMEOUT_CHECK
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) (zendra_script_timed_out(udata) != 0)

#undef DUK_EXTERNAL_DECL
#undef DUK_EXTERNAL
#define DUK_EXTERNAL_DECL __attribute__((visibility("hidden"))) extern
#define DUK_EXTERNAL __attribute__((visibility("hidden")))

#endif
