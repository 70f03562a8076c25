// Mesa's display-list compiler (swrast_dri.so, Mesa 22.3) never frees the
// array in which it merges consecutive primitives of one mode: 12 bytes a
// primitive of every such list, kept past glDeleteLists and past the
// context. A quad strip per band of a sphere is enough to trigger it, so
// LeakSanitizer is told to pass over what the driver allocates.
//
// Include from exactly one source file of a test executable: the hook
// below is looked up by the sanitizer runtime by name.
#pragma once

extern "C" __attribute__((used, visibility("default"))) const char*
__lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
