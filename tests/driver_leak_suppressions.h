// Mesa's software driver keeps a buffer it makes for each context the first
// time that context enters selection mode, and never frees it. The leak
// checker of sanitized builds would fail every test that picks; this tells
// it to overlook allocations made inside the driver, and only those.
// Include from exactly one file of a test executable.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\n";
}
