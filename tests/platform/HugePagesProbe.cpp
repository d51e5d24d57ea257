// Starts as the launcher starts the program, then prints whether this process started with glibc's
// huge-page tunable (in /proc/self/environ, which glibc may have cut at the tunables' separators in
// place) and GLIBC_TUNABLES as it is now, for programs started from here: "yes|now" or "no|now".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "HugePages.h"

int main(int, char** argv) {
    // Launcher and program in one: the first start starts this again, the second goes on.
    if (std::getenv("PROBE_STARTED") == nullptr) {
        ::setenv("PROBE_STARTED", "1", 1);
        StartWithHugePageAllocations("/proc/self/exe", argv);
    }
    RestoreTunablesAfterStart();
    std::ifstream environ("/proc/self/environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(environ)), {});
    const bool started = all.find("glibc.malloc.hugetlb=1") != std::string::npos;
    const char* now = std::getenv("GLIBC_TUNABLES");
    std::printf("%s|%s\n", started ? "yes" : "no", now != nullptr ? now : "-");
    return 0;
}
