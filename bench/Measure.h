// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What both benchmarks need: medians, whole processes timed, and the large test file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

double Median(std::vector<double> values);

// Wall-clock seconds that `work` takes.
double WallSeconds(const std::function<void()>& work);

struct ProcessRun {
    double seconds;
    long peakKiB;
};
// Runs a command with its output thrown away; its wall time and peak resident memory.
ProcessRun RunProcess(const std::vector<std::string>& argv);

// /tmp/veritab-bench-2GiB.bin: kBenchFileSize random bytes, written the first time it is asked
// for.
constexpr std::uint64_t kBenchFileSize = std::uint64_t{2} << 30;
std::string BenchFile();
