// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file-hash service against OpenSSL's MD5: files of every size, its refusals of what is not a
// regular file, its errors and options, its progress and Cancel, and a file under a lease.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileHashHelpers.h"
#include "ReferenceMD5.h"
#include "digest/MD5.h"
#include "platform/FileHash.h"

namespace {

struct ContentCase {
    const char* name;
    std::size_t length;
};

class FileHashContent : public testing::TestWithParam<ContentCase> {};

TEST_P(FileHashContent, DigestEqualsTheReference) {
    TempDir dir;
    const auto bytes = RandomBytes(GetParam().length);
    const std::string path = Write(dir.Path("file"), bytes);
    MSIFILEHASHINFO record = NewRecord();
    ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record), std::error_code());
    EXPECT_EQ(HexOf(record), ReferenceMD5Hex(bytes.data(), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileHashContent,
    testing::Values(ContentCase{"Empty", 0}, ContentCase{"OneBlock", 64},
                    ContentCase{"OddSize", 1000003},
                    // The service reads 1 MiB at a time: a file of one read is read in place,
                    // a larger one ahead on a thread of its own, through a ring of four reads
                    // that a file of several MiB goes round more than once.
                    ContentCase{"OneRead", 1u << 20},
                    ContentCase{"OneReadAndAByte", (1u << 20) + 1},
                    ContentCase{"SeveralMiB", (9u << 20) + 17}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileHash, FollowsASymlinkAndFindsANameThatIsNotUtf8) {
    TempDir dir;
    const auto bytes = RandomBytes(5000);
    const std::string target = Write(dir.Path("\xff\xfe name \x80.bin"), bytes);
    const std::string link = dir.Path("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    for (const std::string& path : {target, link}) {
        MSIFILEHASHINFO record = NewRecord();
        ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record), std::error_code());
        EXPECT_EQ(HexOf(record), ReferenceMD5Hex(bytes.data(), bytes.size()));
    }
}

struct Refusal {
    const char* name;
    std::error_code expected;
};

class FileHashRefuses : public testing::TestWithParam<Refusal> {
  protected:
    // Makes the thing the case names, inside the folder; a step that fails ends the test, as the
    // service would find nothing there and could pass for the wrong reason.
    void SetUp() override {
        const std::string name = GetParam().name;
        path_ = dir_.Path(name);
        int made = 0;
        if (name == "folder") made = mkdir(path_.c_str(), 0700);
        if (name == "fifo") made = mkfifo(path_.c_str(), 0600);
        if (name == "brokenlink") made = symlink("/nonexistent/target", path_.c_str());
        if (name == "socket") made = BindSocket();
        if (name == "device") path_ = "/dev/null";
        ASSERT_EQ(made, 0) << name << ": " << std::strerror(errno);
    }
    int BindSocket() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.size() >= sizeof address.sun_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket_ < 0) return -1;
        return bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~FileHashRefuses() override {
        if (socket_ >= 0) close(socket_);
    }
    TempDir dir_;
    std::string path_;
    int socket_ = -1;
};

TEST_P(FileHashRefuses, AtOnceWithItsOwnErrorAndLeavesTheRecord) {
    MSIFILEHASHINFO record = NewRecord();
    record.dwData[0] = 0xDEADBEEF;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MsiGetFileHash(path_.c_str(), 0, &record), GetParam().expected);
    // A FIFO must not wait for a writer; a generous bound, as the machine may be busy.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(record.dwData[0], 0xDEADBEEFu);
    EXPECT_FALSE(GetParam().expected.message().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileHashRefuses,
                         testing::Values(Refusal{"missing", Errno(ENOENT)},
                                         Refusal{"folder", Errno(EISDIR)},
                                         Refusal{"fifo", Error(FileHashError::IsPipe)},
                                         Refusal{"device", Error(FileHashError::IsDevice)},
                                         Refusal{"socket", Error(FileHashError::IsSocket)},
                                         Refusal{"brokenlink", Errno(ENOENT)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program swaps the file's name with a device node or a FIFO over and over (rename with
// RENAME_EXCHANGE, as the owner of a shared folder can), so that the name leads to one or the
// other at any moment. Whatever it leads to when the service looks, only a regular file may be
// opened: opening a device can have effects of its own. An open of the other node shows as
// IN_OPEN on its inode.
class FileHashSwappedName : public testing::TestWithParam<const char*> {};

TEST_P(FileHashSwappedName, OpensNothingButARegularFile) {
    const std::string kind = GetParam();
    TempDir dir;
    const std::string path = Write(dir.Path("file"), RandomBytes(4096));
    const std::string other = dir.Path("other");
    const int made = kind == "device" ? mknod(other.c_str(), S_IFCHR | 0600, makedev(1, 3))
                                      : mkfifo(other.c_str(), 0600);
    if (made != 0 && errno == EPERM) GTEST_SKIP() << "no device node can be made here";
    ASSERT_EQ(made, 0) << std::strerror(errno);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, other.c_str(), IN_OPEN), 0) << std::strerror(errno);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < 5000; ++i) {
        MSIFILEHASHINFO record = NewRecord();
        MsiGetFileHash(path.c_str(), 0, &record);
    }
    stop = true;
    swapper.join();

    // Any event at all is an open (inotify merges repeated ones into one).
    alignas(inotify_event) char events[4096];
    const bool opened = read(watch, events, sizeof events) > 0;
    close(watch);
    EXPECT_FALSE(opened) << "the " << kind << " was opened";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileHashSwappedName, testing::Values("device", "fifo"),
                         [](const auto& info) { return std::string(info.param); });

TEST(FileHash, ErrorTextsUseTheSystemsWords) {
    EXPECT_EQ(Errno(ENOENT).message(), "No such file or directory");
    EXPECT_EQ(Errno(EACCES).message(), "Permission denied");
    EXPECT_EQ(Errno(EISDIR).message(), "Is a directory");
    EXPECT_EQ(Error(FileHashError::IsPipe).message(), "Is a pipe, not a regular file");
    EXPECT_EQ(Error(FileHashError::Changed).message(), "The file changed while it was being read");
}

TEST(FileHash, UnreadableFileIsRefusedWithPermissionDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string path = Write(dir.Path("secret"), RandomBytes(10));
    chmod(path.c_str(), 0);
    MSIFILEHASHINFO record = NewRecord();
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &record), Errno(EACCES));
}

TEST(FileHash, RefusesOptionsAndAWrongRecordSize) {
    TempDir dir;
    const std::string path = Write(dir.Path("file"), RandomBytes(10));
    MSIFILEHASHINFO record = NewRecord();
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 1, &record), Errno(EINVAL));
    record.dwFileHashInfoSize = 16;
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &record), Errno(EINVAL));
    EXPECT_EQ(MsiGetFileHash(nullptr, 0, &record), Errno(EINVAL));
}

TEST(FileHash, ReportsProgressUpToTheSizeAndStopsWhenCancelled) {
    TempDir dir;
    const auto bytes = RandomBytes(20u << 20);
    const std::string path = Write(dir.Path("big"), bytes);

    std::vector<std::uint64_t> reports;
    std::atomic<bool> cancel{false};
    FileHashProgress progress;
    progress.cancel = &cancel;
    progress.report = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, bytes.size());
        reports.push_back(done);
    };
    MSIFILEHASHINFO record = NewRecord();
    ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record, &progress), std::error_code());
    // The size is shown before the first read, which may wait on slow storage.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), 0u);
    EXPECT_GT(reports[1], 0u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), bytes.size());

    // Cancelled after the first block: stops there and leaves the record alone.
    reports.clear();
    progress.report = [&](std::uint64_t done, std::uint64_t) {
        reports.push_back(done);
        if (done > 0) cancel = true;
    };
    MSIFILEHASHINFO cancelled = NewRecord();
    cancelled.dwData[0] = 0xDEADBEEF;
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &cancelled, &progress),
              Error(FileHashError::Cancelled));
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(cancelled.dwData[0], 0xDEADBEEFu);
}

TEST(FileHash, ReportsTheSizeOfAnEmptyFileOnce) {
    TempDir dir;
    const std::string path = Write(dir.Path("empty"), {});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    FileHashProgress progress;
    progress.report = [&](std::uint64_t done, std::uint64_t total) {
        reports.emplace_back(done, total);
    };
    MSIFILEHASHINFO record = NewRecord();
    ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record, &progress), std::error_code());
    EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
}

// A file under another program's write lease (Samba's oplocks, NFS delegations) is opened once
// the lease is given up, which the kernel asks for at the open, as md5sum waits for it; the wait
// can be cancelled. Here this test holds the lease, and gives it up or cancels.
class FileHashUnderALease : public testing::TestWithParam<bool> {};

TEST_P(FileHashUnderALease, WaitsUntilItIsGivenUpOrCancelled) {
    const bool cancelInstead = GetParam();
    TempDir dir;
    const auto bytes = RandomBytes(5000);
    const std::string path = Write(dir.Path("shared"), bytes);
    // The kernel asks for the lease with SIGIO, which would end this program.
    struct sigaction ignore = {};
    struct sigaction before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGIO, &ignore, &before);
    const int holder = open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0) << std::strerror(errno);
    if (fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
        close(holder);
        sigaction(SIGIO, &before, nullptr);
        GTEST_SKIP() << "no lease can be taken here: " << std::strerror(errno);
    }
    std::atomic<bool> cancel{false}, opened{false};
    FileHashProgress progress;
    progress.cancel = &cancel;
    progress.report = [&](std::uint64_t, std::uint64_t) { opened = true; };
    MD5Digest digest{};
    std::error_code result;
    std::thread service([&] { result = DigestFile(path.c_str(), &progress, ::read, digest); });

    // The lease is being broken once the service's open has asked for it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fcntl(holder, F_GETLEASE) == F_WRLCK && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(fcntl(holder, F_GETLEASE), F_WRLCK);
    EXPECT_FALSE(opened);  // still waiting at the open
    if (cancelInstead) {
        cancel = true;
    } else {
        fcntl(holder, F_SETLEASE, F_UNLCK);
    }
    service.join();
    close(holder);
    sigaction(SIGIO, &before, nullptr);
    if (cancelInstead) {
        EXPECT_EQ(result, Error(FileHashError::Cancelled));
    } else {
        EXPECT_EQ(result, std::error_code()) << result.message();
        EXPECT_EQ(MD5DigestToHex(digest), ReferenceMD5Hex(bytes.data(), bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, FileHashUnderALease, testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Cancelled" : "GivenUp");
                         });

TEST(FileHash, SparseFileLargerThan4GiB) {
    // Reading 4 GiB takes seconds; the benchmark covers it, and this runs when asked for.
    if (std::getenv("VERITAB_SLOW_TESTS") == nullptr) GTEST_SKIP() << "set VERITAB_SLOW_TESTS=1";
    TempDir dir;
    const std::string path = dir.Path("sparse");
    const std::uint64_t size = (std::uint64_t{4} << 30) + 1000;
    {
        std::ofstream file(path, std::ios::binary);
        file.write("head", 4);
    }
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    MSIFILEHASHINFO record = NewRecord();
    ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record), std::error_code());
    std::string md5sum(32, ' ');
    FILE* tool = popen(("md5sum '" + path + "'").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(fread(md5sum.data(), 1, 32, tool), 32u);
    pclose(tool);
    for (char& c : md5sum) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(HexOf(record), md5sum);
}

}  // namespace
