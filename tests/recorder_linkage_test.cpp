// Every test executable carries the recorder's GL entry points, also one
// like this that never names the recorder: otherwise its GL calls would go
// straight to the driver and the recorders of the library would hear
// nothing. This file must keep not using gl_recorder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

std::string own_executable() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

TEST(RecorderLinkage, GlEntryPointsResolveToTheTestExecutable) {
    const std::string self = own_executable();
    ASSERT_FALSE(self.empty());
    for (const char* name : {"glBegin", "glCallList", "glNewList", "gluNewTess", "gluSphere"}) {
        SCOPED_TRACE(name);
        void* symbol = dlsym(RTLD_DEFAULT, name);
        ASSERT_NE(symbol, nullptr);
        Dl_info info{};
        ASSERT_NE(dladdr(symbol, &info), 0);
        char resolved[PATH_MAX] = {};
        ASSERT_NE(realpath(info.dli_fname, resolved), nullptr) << info.dli_fname;
        EXPECT_EQ(std::string(resolved), self);
    }
}

}  // namespace
