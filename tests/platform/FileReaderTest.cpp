// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of a file: reads that fail partway, are interrupted or come short, in place and
// ahead on a second thread; and a process that can start no thread.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "FileHashHelpers.h"
#include "ReferenceMD5.h"
#include "Sandbox.h"
#include "digest/MD5.h"
#include "platform/FileHash.h"

namespace {

// Reads that fail partway, are interrupted by a signal, or give fewer bytes than asked, on both
// ways of reading: in place (a file of one block) and ahead on a second thread.
struct ReadFault {
    const char* name;
    int atRead;      // the number of the read, from 0, that goes wrong
    int error;       // the errno value it fails with once, or 0
    bool shortRead;  // or it gives only part of what it was asked for
    int expected;    // the service's errno value, or 0 for the digest
};

const ReadFault kReadFaults[] = {
    {"InputOutputErrorAtTheFirstRead", 0, EIO, false, EIO},
    {"InputOutputErrorAtTheSecondRead", 1, EIO, false, EIO},
    {"InterruptedFirstRead", 0, EINTR, false, 0},
    {"InterruptedSecondRead", 1, EINTR, false, 0},
    {"ShortFirstRead", 0, 0, true, 0},
    {"ShortSecondRead", 1, 0, true, 0},
};

constexpr std::size_t kFaultSizes[] = {512u << 10, (5u << 20) + 7};

class FileHashReadFault : public testing::TestWithParam<std::tuple<ReadFault, std::size_t>> {};

TEST_P(FileHashReadFault, GivesTheDigestOrTheReadsError) {
    const auto& [fault, size] = GetParam();
    TempDir dir;
    const auto bytes = RandomBytes(size);
    const std::string path = Write(dir.Path("file"), bytes);
    std::atomic<int> reads{0};
    const ReadFunction read = [&](int fd, void* into, std::size_t length) -> ssize_t {
        if (reads++ != fault.atRead) return ::read(fd, into, length);
        if (fault.error != 0) {
            errno = fault.error;
            return -1;
        }
        return ::read(fd, into, fault.shortRead ? length / 3 + 1 : length);
    };
    MD5Digest digest{};
    const std::error_code result = DigestFile(path.c_str(), nullptr, read, digest);
    EXPECT_EQ(result, Errno(fault.expected)) << result.message();
    if (fault.expected == 0) {
        EXPECT_EQ(MD5DigestToHex(digest), ReferenceMD5Hex(bytes.data(), bytes.size()));
        EXPECT_GT(reads.load(), fault.atRead);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FileHashReadFault,
                         testing::Combine(testing::ValuesIn(kReadFaults),
                                          testing::ValuesIn(kFaultSizes)),
                         NameAndSize);

// A process out of threads (its user's RLIMIT_NPROC reached; root is exempt) still gets the
// digest of a file that would be read ahead: it is read in place.
TEST(FileHash, ReadsInPlaceWhereNoThreadCanBeHad) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path("").c_str(), 0755), 0) << std::strerror(errno);
    const auto bytes = RandomBytes((3u << 20) + 5);
    const std::string path = Write(dir.Path("file"), bytes);
    const int result = RunAsNormalUser([&] {
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return kThreadsStillStart;
        try {
            std::thread([] {}).join();
            return kThreadsStillStart;
        } catch (const std::system_error&) {
        }
        return DigestIs(path, bytes);
    });
    EXPECT_EQ(result, kAgrees) << "as the child wrote above";
}

}  // namespace
