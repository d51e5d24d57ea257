/*
 * Sets the tunable in the environment and replaces the process with execv, then undoes the change
 * in the started program. The old GLIBC_TUNABLES travels in a second variable, which
 * RestoreTunablesAfterStart reads and removes. When execv fails, the launcher itself puts the old
 * value back through SetTunables.
 */
#include "HugePages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// Carries GLIBC_TUNABLES as it was to the started program; "-" when it was not set.
constexpr const char* kTunablesBefore = "VERITAB_GLIBC_TUNABLES_BEFORE";

void SetTunables(const char* before) {
    if (std::strcmp(before, "-") == 0)
        ::unsetenv(kTunables);
    else
        ::setenv(kTunables, before, 1);
}

}  // namespace

void StartWithHugePageAllocations(const char* program, char** argv) {
    const char* tunables = std::getenv(kTunables);
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) {
        ::execv(program, argv);  // the user chose already
        return;
    }
    const std::string before = tunables != nullptr ? tunables : "-";
    // Tunables are separated by colons: "a=1" becomes "a=1:glibc.malloc.hugetlb=1", while an unset
    // or empty value gets no leading colon.
    const std::string with = (tunables != nullptr && *tunables != '\0')
                                 ? std::string(tunables) + ":" + kHugePages
                                 : std::string(kHugePages);
    ::setenv(kTunablesBefore, before.c_str(), 1);
    ::setenv(kTunables, with.c_str(), 1);
    ::execv(program, argv);
    // Kept because the calls that restore the environment may change errno, from which the caller
    // learns why execv failed.
    const int error = errno;
    ::unsetenv(kTunablesBefore);
    SetTunables(before.c_str());
    errno = error;
}

void RestoreTunablesAfterStart() {
    const char* before = std::getenv(kTunablesBefore);
    if (before == nullptr) return;
    SetTunables(before);
    ::unsetenv(kTunablesBefore);
}
