// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Measure.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

// Times work on the monotonic steady clock, either a callable in this process or a child that is
// forked, executed and reaped. Callers gather such seconds and reduce them with the median, which
// sorts its own copy, needs at least one value and takes the upper middle of an even count.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double WallSeconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ProcessRun RunProcess(const std::vector<std::string>& argv) {
    using Clock = std::chrono::steady_clock;
    std::fflush(stdout);  // or the child would print our buffered lines again
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, and the nonzero status makes the parent report the failure.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, so earlier children cannot raise its peak.
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    return {seconds, usage.ru_maxrss};
}

std::string BenchFile() {
    const std::string path = "/tmp/veritab-bench-2GiB.bin";
    std::ifstream existing(path, std::ios::binary | std::ios::ate);
    // Opened at the end, so tellg is the size.
    if (existing && static_cast<std::uint64_t>(existing.tellg()) == kBenchFileSize) return path;
    std::printf("(writing %s)\n", path.c_str());
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(7);
    // 131072 words of 8 bytes make 1 MiB, so 2048 writes fill the file.
    std::vector<std::uint64_t> chunk(1 << 17);
    for (std::uint64_t written = 0; written < kBenchFileSize; written += 1 << 20) {
        for (auto& w : chunk) w = random();
        out.write(reinterpret_cast<const char*>(chunk.data()), 1 << 20);
    }
    return path;
}
