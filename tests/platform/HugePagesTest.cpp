// The program starts afresh once with glibc's huge-page tunable, and programs it starts later
// see GLIBC_TUNABLES as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Case {
    const char* name;
    const char* tunables;  // nullptr: not set
    const char* expected;  // "started with the tunable|GLIBC_TUNABLES now", as the probe prints
};

class HugePages : public testing::TestWithParam<Case> {};

TEST_P(HugePages, StartsWithTheTunableAndHandsOnTheEnvironmentAsItWas) {
    std::string command = "env -u VERITAB_GLIBC_TUNABLES_BEFORE -u GLIBC_TUNABLES ";
    if (GetParam().tunables != nullptr)
        command += std::string("GLIBC_TUNABLES='") + GetParam().tunables + "' ";
    command += HUGEPAGES_PROBE;
    FILE* probe = popen(command.c_str(), "r");
    ASSERT_NE(probe, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, probe), nullptr);
    EXPECT_EQ(pclose(probe), 0);
    EXPECT_EQ(std::string(line), std::string(GetParam().expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, HugePages,
    testing::Values(Case{"NotSet", nullptr, "yes|-"}, Case{"SetEmpty", "", "yes|"},
                    Case{"OtherTunables", "glibc.malloc.arena_max=2",
                         "yes|glibc.malloc.arena_max=2"},
                    // Asked for otherwise by the user: no second start, nothing changed.
                    Case{"AlreadySet", "glibc.malloc.hugetlb=0", "no|glibc.malloc.hugetlb=0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
