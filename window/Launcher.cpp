// The command users start: it starts the program with large allocations on huge pages (see
// HugePages.h). The program sits in libexec/veritab/ beside the launcher in the build folder,
// and in VERITAB_INSTALLED_PROGRAM relative to the launcher once installed.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HugePages.h"

int main(int, char** argv) {
    char self[PATH_MAX];
    if (::realpath("/proc/self/exe", self) == nullptr) {
        std::perror("veritab: /proc/self/exe");
        return 127;
    }
    const std::string folder(self, std::strrchr(self, '/'));
    std::string program;
    for (const char* relative : {"/libexec/veritab/veritab", "/" VERITAB_INSTALLED_PROGRAM}) {
        program = folder + relative;
        StartWithHugePageAllocations(program.c_str(), argv);
    }
    std::fprintf(stderr, "veritab: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
