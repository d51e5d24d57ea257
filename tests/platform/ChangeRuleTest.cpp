// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The change rule, through the file-hash service: files that change while they are read (the
// change table), on overlayfs too; files written to from empty; pseudo-files under /proc and
// /sys and file systems of such files mounted elsewhere; fresh status from FUSE and without statx.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "FileHashHelpers.h"
#include "FuseMount.h"
#include "ReferenceMD5.h"
#include "Sandbox.h"
#include "platform/FileHash.h"

namespace {

// Each case changes the file once, after the service has digested its first block, with the
// real system calls on the real file: a file of several blocks, read ahead, and a file that one
// read takes whole.
struct Change {
    const char* name;
    int (*apply)(const std::string& path, off_t size);  // 0, or -1 with errno
    std::error_code expected;
};

constexpr std::size_t kChangingSizes[] = {8u << 20, 512u << 10};
constexpr timespec kPast{946684800, 123456789};  // 2000-01-01, so that "now" is another time
constexpr timespec kPastAndASecond{kPast.tv_sec + 1, 0};

int SetModificationTime(const std::string& path, timespec when) {
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    return utimensat(AT_FDCWD, path.c_str(), times, 0);
}

const Change kChanges[] = {
    {"TruncatedToHalf",
     [](const std::string& p, off_t size) { return truncate(p.c_str(), size / 2); },
     Error(FileHashError::Changed)},
    {"TruncatedToEmpty", [](const std::string& p, off_t) { return truncate(p.c_str(), 0); },
     Error(FileHashError::Changed)},
    {"GrownByOneByte",
     [](const std::string& p, off_t size) { return truncate(p.c_str(), size + 1); },
     Error(FileHashError::Changed)},
    // Same size, bytes already read replaced: only the modification time tells.
    {"RewrittenInPlace",
     [](const std::string& p, off_t) {
         const int fd = open(p.c_str(), O_WRONLY);
         if (fd < 0) return -1;
         const bool written = pwrite(fd, "x", 1, 0) == 1;
         close(fd);
         return written ? 0 : -1;
     },
     Error(FileHashError::Changed)},
    {"ModificationTimeMoved",
     [](const std::string& p, off_t) { return SetModificationTime(p, kPastAndASecond); },
     Error(FileHashError::Changed)},
    // An editor's save: a new file, here with the very same bytes, renamed over the old name.
    // Only the name tells: it now leads to another file.
    {"ReplacedByRename",
     [](const std::string& p, off_t size) {
         Write(p + ".new", RandomBytes(static_cast<std::size_t>(size)));
         return rename((p + ".new").c_str(), p.c_str());
     },
     Error(FileHashError::Changed)},
    // The same, the new file's time set to the old one's (cp -p, rsync -t): only the name's
    // inode tells.
    {"ReplacedByRenameKeepingSizeAndTime",
     [](const std::string& p, off_t size) {
         Write(p + ".new", RandomBytes(static_cast<std::size_t>(size)));
         if (SetModificationTime(p + ".new", kPast) != 0) return -1;
         return rename((p + ".new").c_str(), p.c_str());
     },
     Error(FileHashError::Changed)},
    // Changes of metadata alone, each of which moves the change time: the content is the same.
    {"HardLinkMade",
     [](const std::string& p, off_t) { return link(p.c_str(), (p + "2").c_str()); },
     {}},
    {"ChmodToTheSameMode",
     [](const std::string& p, off_t) {
         struct stat info = {};
         if (stat(p.c_str(), &info) != 0) return -1;
         return chmod(p.c_str(), info.st_mode & 07777);
     },
     {}},
    {"ExtendedAttributeSet",
     [](const std::string& p, off_t) { return setxattr(p.c_str(), "user.veritab", "1", 1, 0); },
     {}},
    // The name gone: the bytes were still read whole.
    {"RenamedAway",
     [](const std::string& p, off_t) { return rename(p.c_str(), (p + ".moved").c_str()); },
     {}},
    {"Unlinked", [](const std::string& p, off_t) { return unlink(p.c_str()); }, {}},
    // Another reader moves only the access time (access time at or before the modification
    // time, as set up, makes even a relatime mount record it): still the same file.
    {"ReadByAnother",
     [](const std::string& p, off_t size) {
         const int fd = open(p.c_str(), O_RDONLY);
         if (fd < 0) return -1;
         const int out = open("/dev/null", O_WRONLY);
         const bool read = sendfile(out, fd, nullptr, static_cast<std::size_t>(size)) > 0;
         close(out);
         close(fd);
         return read ? 0 : -1;
     },
     {}},
};

// Digests the file at `path`, which holds `bytes`, while `change` is applied after its first
// block, and checks what the service gives: the digest of `bytes`, or the change's error.
void ExpectTheOutcomeOf(const Change& change, const std::string& path,
                        const std::vector<std::uint8_t>& bytes) {
    bool changed = false;
    int applied = 0, applyError = 0;
    FileHashProgress progress;
    progress.report = [&](std::uint64_t done, std::uint64_t) {
        if (done == 0 || changed) return;
        changed = true;
        applied = change.apply(path, static_cast<off_t>(bytes.size()));
        applyError = errno;
    };
    MSIFILEHASHINFO record = NewRecord();
    record.dwData[0] = 0xDEADBEEF;
    const std::error_code result = MsiGetFileHash(path.c_str(), 0, &record, &progress);
    if (applied != 0 && applyError == ENOTSUP) GTEST_SKIP() << "not supported in " << path;
    EXPECT_EQ(applied, 0) << std::strerror(applyError);
    EXPECT_EQ(result, change.expected) << result.message();
    EXPECT_TRUE(changed);
    if (!change.expected)
        EXPECT_EQ(HexOf(record), ReferenceMD5Hex(bytes.data(), bytes.size()));
    else
        EXPECT_EQ(record.dwData[0], 0xDEADBEEFu);
}

class FileHashWhileChanging : public testing::TestWithParam<std::tuple<Change, std::size_t>> {};

TEST_P(FileHashWhileChanging, GivesNoDigestOfAFileThatChanged) {
    const auto& [change, size] = GetParam();
    TempDir dir;
    const auto bytes = RandomBytes(size);
    const std::string path = Write(dir.Path("changing"), bytes);
    const timespec past[2] = {kPast, kPast};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0) << std::strerror(errno);
    ExpectTheOutcomeOf(change, path, bytes);
}

INSTANTIATE_TEST_SUITE_P(Changes, FileHashWhileChanging,
                         testing::Combine(testing::ValuesIn(kChanges),
                                          testing::ValuesIn(kChangingSizes)),
                         NameAndSize);

// The same changes on overlayfs, to a file with two hard links in the lower layer, as in a
// container's image. Any change to it, even of metadata alone (a chmod, a link, an extended
// attribute), first copies it up: the upper layer gets a copy with the same size and times, and
// since the copy cannot keep the lower layer's hard link, its name now leads to another inode.
// That copy is the same file; a change of content still shows. Mounting takes root.
class FileHashOnOverlay : public testing::TestWithParam<std::tuple<Change, std::size_t>> {};

TEST_P(FileHashOnOverlay, CopiedUpIsTheSameFile) {
    const auto& [change, size] = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "mounting an overlay takes root";
    TempDir dir;
    // The layers on a tmpfs of their own, whatever file system holds /tmp (overlayfs cannot take
    // an upper layer on overlayfs, as /tmp is in many containers).
    const ScopedMount layers("tmpfs", dir.Path(""), "");
    if (!layers.Mounted()) GTEST_SKIP() << layers.Why();
    for (const char* folder : {"lower", "upper", "work", "merged"})
        ASSERT_EQ(mkdir(dir.Path(folder).c_str(), 0755), 0) << std::strerror(errno);
    const auto bytes = RandomBytes(size);
    const std::string lower = Write(dir.Path("lower/changing"), bytes);
    ASSERT_EQ(link(lower.c_str(), dir.Path("lower/link").c_str()), 0) << std::strerror(errno);
    const timespec past[2] = {kPast, kPast};
    ASSERT_EQ(utimensat(AT_FDCWD, lower.c_str(), past, 0), 0) << std::strerror(errno);
    const ScopedMount overlay("overlay", dir.Path("merged"),
                              "lowerdir=" + dir.Path("lower") + ",upperdir=" + dir.Path("upper") +
                                  ",workdir=" + dir.Path("work"));
    if (!overlay.Mounted()) GTEST_SKIP() << overlay.Why();
    // A file renamed over the name with the same size and time cannot be told from a copy-up
    // there: that one change is taken for none.
    Change onOverlay = change;
    if (std::string_view(change.name) == "ReplacedByRenameKeepingSizeAndTime")
        onOverlay.expected = {};
    ExpectTheOutcomeOf(onOverlay, dir.Path("merged/changing"), bytes);
}

INSTANTIATE_TEST_SUITE_P(Changes, FileHashOnOverlay,
                         testing::Combine(testing::ValuesIn(kChanges),
                                          testing::ValuesIn(kChangingSizes)),
                         NameAndSize);

// A file created empty and written to as it is read (a download, a log) is no pseudo-file: it
// gets no digest, even when it is emptied again before the end; and reading stops at the first
// block, or a fast writer would keep it going.
struct EmptyAtFirst {
    const char* name;
    std::size_t written;             // before the first read
    bool emptiedAfterTheFirstBlock;  // and truncated to 0 again after it
};

class FileHashEmptyAtFirst : public testing::TestWithParam<EmptyAtFirst> {};

TEST_P(FileHashEmptyAtFirst, GetsNoDigestOnceWrittenTo) {
    TempDir dir;
    const std::string path = Write(dir.Path("download"), {});
    std::uint64_t lastReport = 0;
    FileHashProgress progress;
    progress.report = [&](std::uint64_t done, std::uint64_t) {
        if (done == 0) Write(path, RandomBytes(GetParam().written));
        if (done > 0 && GetParam().emptiedAfterTheFirstBlock) {
            EXPECT_EQ(truncate(path.c_str(), 0), 0) << std::strerror(errno);
        }
        lastReport = done;
    };
    MSIFILEHASHINFO record = NewRecord();
    record.dwData[0] = 0xDEADBEEF;
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &record, &progress), Error(FileHashError::Changed));
    EXPECT_EQ(record.dwData[0], 0xDEADBEEFu);
    EXPECT_LE(lastReport, std::uint64_t{1} << 20);  // one read
}

INSTANTIATE_TEST_SUITE_P(Writes, FileHashEmptyAtFirst,
                         testing::Values(EmptyAtFirst{"AFewBytes", 12, false},
                                         EmptyAtFirst{"SeveralBlocks", 8u << 20, false},
                                         EmptyAtFirst{"RefilledThenEmptied", 8u << 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pseudo-files give a size (0 for /proc, a page for /sys) that is not their content's length,
// and times that may move on every look; they are digested as they read.
class FileHashPseudoFile : public testing::TestWithParam<const char*> {};

TEST_P(FileHashPseudoFile, DigestsWhatReadingItGives) {
    std::ifstream direct(GetParam(), std::ios::binary);
    if (!direct) GTEST_SKIP() << GetParam() << " is not there";
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(direct), {}};
    ASSERT_FALSE(bytes.empty());
    MSIFILEHASHINFO record = NewRecord();
    const std::error_code result = MsiGetFileHash(GetParam(), 0, &record);
    ASSERT_EQ(result, std::error_code()) << result.message();
    EXPECT_EQ(HexOf(record), ReferenceMD5Hex(bytes.data(), bytes.size()));
}

// Files whose content stays the same from one read to the next.
INSTANTIATE_TEST_SUITE_P(Stable, FileHashPseudoFile,
                         testing::Values("/proc/version", "/proc/self/cmdline",
                                         "/sys/devices/system/cpu/possible"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](unsigned char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// /proc files read by a normal user, whose size is not their length: 0 for most, and 256 for a
// PCI device's configuration space of which only 64 bytes are readable. Root reads the whole 256,
// so a test running as root reads as nobody in a child process.
struct ProcFile {
    const char* name;
    std::string (*find)();  // the file's path, or "" where this system has none
};

std::string FirstPciDeviceFile() {
    std::error_code error;
    for (const auto& bus : std::filesystem::directory_iterator("/proc/bus/pci", error))
        for (const auto& device : std::filesystem::directory_iterator(bus, error))
            if (device.is_regular_file(error)) return device.path();
    return {};
}

const ProcFile kProcFiles[] = {
    {"SizeZero", [] { return std::string("/proc/self/cmdline"); }},
    {"ReadsShorterThanItsSize", FirstPciDeviceFile},
};

class FileHashProcFile : public testing::TestWithParam<ProcFile> {};

TEST_P(FileHashProcFile, IsDigestedAsItReadsToANormalUser) {
    const std::string path = GetParam().find();
    if (path.empty()) GTEST_SKIP() << "no such file here";
    const int result = RunAsNormalUser([&] {
        std::ifstream direct(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(direct), {}};
        struct stat info = {};
        if (stat(path.c_str(), &info) != 0 ||
            static_cast<std::size_t>(info.st_size) == bytes.size())
            return kSizeIsItsLength;
        return DigestIs(path, bytes);
    });
    if (result == kSizeIsItsLength) GTEST_SKIP() << path << " reads whole here";
    EXPECT_EQ(result, kAgrees) << "as the child wrote above";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileHashProcFile, testing::ValuesIn(kProcFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole, unchanged read whose folder can no longer be searched at the end: its name cannot be
// looked at, so it cannot lead to another file either, and the digest stands. Root searches any
// folder, so this runs as a normal user.
TEST(FileHash, AFolderThatCannotBeSearchedAtTheEndStillGivesTheDigest) {
    const int result = RunAsNormalUser([] {
        char folder[] = "/tmp/veritab-test-XXXXXX";
        if (mkdtemp(folder) == nullptr) return kNotStarted;
        const auto bytes = RandomBytes(3000);
        const std::string path = Write(std::string(folder) + "/file", bytes);
        FileHashProgress progress;
        progress.report = [&](std::uint64_t done, std::uint64_t) {
            if (done > 0) chmod(folder, 0);
        };
        MSIFILEHASHINFO record = NewRecord();
        const std::error_code error = MsiGetFileHash(path.c_str(), 0, &record, &progress);
        chmod(folder, 0700);
        std::filesystem::remove_all(folder);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message().c_str());
            return kNoDigest;
        }
        return HexOf(record) == ReferenceMD5Hex(bytes.data(), bytes.size()) ? kAgrees
                                                                            : kDigestDiffers;
    });
    EXPECT_EQ(result, kAgrees) << "as the child wrote above";
}

// In a container, lxcfs mounts FUSE files over /proc/cpuinfo, /proc/meminfo and others: size 0
// and a new modification time at every look, yet they read as text. Under /proc such a file is
// made up as it is read and gets its digest; the same file elsewhere is an empty file that gave
// bytes, which has changed.
TEST(FileHash, AFuseFileOverAProcFileIsDigestedAsItReads) {
    FuseMount fuse;
    if (!fuse.Mounted()) GTEST_SKIP() << fuse.Why();
    const std::string madeUp = fuse.Path("made-up");
    std::ifstream direct(madeUp, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(direct), {}};
    ASSERT_FALSE(bytes.empty());
    MSIFILEHASHINFO record = NewRecord();
    EXPECT_EQ(MsiGetFileHash(madeUp.c_str(), 0, &record), Error(FileHashError::Changed));

    const int result = RunInMountNamespace([&] {
        if (mount(madeUp.c_str(), "/proc/uptime", nullptr, MS_BIND, nullptr) != 0) {
            std::fprintf(stderr, "cannot bind over /proc/uptime: %s\n", std::strerror(errno));
            return kCannotMount;
        }
        return DigestIs("/proc/uptime", bytes);
    });
    if (result == kCannotMount) GTEST_SKIP() << "no mount namespace of the test's own here";
    EXPECT_EQ(result, kAgrees) << "as the child wrote above";
}

// A read-only network file system keeps a file's attributes for a while (sshfs -o ro, a
// read-only rclone mount; here the tests' own FUSE file system, mounted the same way): the
// kernel then answers a look at them from its own copy, and does not mark that copy stale after
// a read as it does on a read-write mount. On the server, "changing" gets new content and a new
// modification time, of the same size, while the read is halfway: the bytes read are half old
// and half new, which the file never held, and only the server can tell.
struct RemoteFile {
    const char* name;
    std::error_code expected;
};

class FileHashOnAReadOnlyFuseMount : public testing::TestWithParam<RemoteFile> {};

TEST_P(FileHashOnAReadOnlyFuseMount, GivesTheDigestOnlyOfAnUnchangedFile) {
    FuseMount fuse(FuseMode::ReadOnlyCached);
    if (!fuse.Mounted()) GTEST_SKIP() << fuse.Why();
    const std::string path = fuse.Path(GetParam().name);
    MSIFILEHASHINFO record = NewRecord();
    record.dwData[0] = 0xDEADBEEF;
    const std::error_code result = MsiGetFileHash(path.c_str(), 0, &record);
    EXPECT_EQ(result, GetParam().expected) << result.message();
    if (GetParam().expected) {
        EXPECT_EQ(record.dwData[0], 0xDEADBEEFu);
        return;
    }
    std::ifstream direct(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(direct), {}};
    ASSERT_EQ(bytes.size(), 4u << 20);
    EXPECT_EQ(HexOf(record), ReferenceMD5Hex(bytes.data(), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Files, FileHashOnAReadOnlyFuseMount,
                         testing::Values(RemoteFile{"changing", Error(FileHashError::Changed)},
                                         RemoteFile{"growing", Error(FileHashError::Changed)},
                                         RemoteFile{"steady", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where statx is refused, by an older kernel (ENOSYS, which the C library answers with a stand-in
// of its own that knows fewer flags) or by a container's system-call filter (EPERM, as older
// container runtimes did), the status comes from fstat; on a local file system that is as fresh.
// Here a seccomp filter in a child process refuses statx in each of these ways.
class FileHashWithoutStatx : public testing::TestWithParam<int> {};

// In a child process: refuses statx from now on with `refusal`, through a seccomp filter, and
// then runs `work` (unless statx still answers).
ChildResult WithoutStatx(int refusal, const std::string& path,
                         const std::function<ChildResult()>& work) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(refusal) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return kNotStarted;
    struct statx info = {};
    if (syscall(__NR_statx, AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &info) == 0 ||
        errno != refusal)
        return kStatxStillAnswers;
    return work();
}

std::string RefusalName(const testing::TestParamInfo<int>& info) {
    return info.param == ENOSYS ? "ENOSYS" : info.param == EPERM ? "EPERM" : "EINVAL";
}

TEST_P(FileHashWithoutStatx, StillGivesTheDigest) {
    const int refusal = GetParam();
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path("").c_str(), 0755), 0) << std::strerror(errno);
    const auto bytes = RandomBytes((2u << 20) + 3);
    const std::string path = Write(dir.Path("file"), bytes);
    const int result = RunAsNormalUser(
        [&] { return WithoutStatx(refusal, path, [&] { return DigestIs(path, bytes); }); });
    EXPECT_EQ(result, kAgrees) << "as the child wrote above";
}

// EINVAL is the C library's stand-in's answer to AT_STATX_FORCE_SYNC on a kernel without statx.
INSTANTIATE_TEST_SUITE_P(Refusals, FileHashWithoutStatx, testing::Values(ENOSYS, EPERM, EINVAL),
                         RefusalName);

// Without statx, a file system that keeps a copy of a file's attributes gives only that copy,
// however it is asked: here the tests' FUSE file system, mounted read-only with a cache of a
// minute (as `sshfs -o ro,attr_timeout=60` is). The file that is rewritten on the server during
// the read would give the digest of old and new bytes, the one that grows the digest of its
// start, and nothing tells the steady one from them: each is refused before it is read, with the
// reason. The kernel's copy is taken at the open, in the child.
class FileHashWithoutStatxOnACachingMount
    : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(FileHashWithoutStatxOnACachingMount, RefusesToVouchForTheFile) {
    const auto [name, refusal] = GetParam();
    FuseMount fuse(FuseMode::ReadOnlyCachedLong);
    if (!fuse.Mounted()) GTEST_SKIP() << fuse.Why();
    const std::string path = fuse.Path(name);
    std::atomic<std::uint64_t> read{0};
    const int result = RunInChild([&] {
        return WithoutStatx(refusal, path, [&] {
            MSIFILEHASHINFO record = NewRecord();
            FileHashProgress progress;
            progress.report = [&read](std::uint64_t done, std::uint64_t) { read = done; };
            const std::error_code digested = MsiGetFileHash(path.c_str(), 0, &record, &progress);
            if (digested == Error(FileHashError::CannotSeeChanges)) {
                if (read != 0) {
                    std::fprintf(stderr, "%s: refused after %llu bytes read\n", path.c_str(),
                                 static_cast<unsigned long long>(read.load()));
                    return kDigestDiffers;
                }
                return kCannotSeeChanges;
            }
            std::fprintf(stderr, "%s: %s\n", path.c_str(),
                         digested ? digested.message().c_str() : HexOf(record).c_str());
            return digested ? kNoDigest : kDigestDiffers;
        });
    });
    EXPECT_EQ(result, kCannotSeeChanges) << "as the child wrote above";
}

INSTANTIATE_TEST_SUITE_P(Files, FileHashWithoutStatxOnACachingMount,
                         testing::Combine(testing::Values("changing", "growing", "steady"),
                                          testing::Values(ENOSYS, EPERM, EINVAL)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    RefusalName({std::get<1>(info.param), info.index});
                         });

// File systems whose files are made up as they are read, as those of /sys are, mounted outside
// /sys (by hand, by a container's tools): size 0, or one that says nothing of their content, and
// bytes all the same. Each is mounted, where the kernel has it and allows it (as root), in a
// child process with a mount namespace of its own; a file of it whose content stays the same is
// digested, and then read directly.
struct PseudoFileSystem {
    const char* type;
    const char* options;
    // The first of these that this kernel has and lets be read (debugfs, locked down, lets only
    // its read-only files be read).
    std::vector<std::string> files;
    // A file made in it first, if any (a message queue is made by creating its file), and
    // removed at the end.
    const char* made = nullptr;
};

class FileHashPseudoFileSystem : public testing::TestWithParam<PseudoFileSystem> {};

TEST_P(FileHashPseudoFileSystem, IsDigestedAsItReadsOutsideSys) {
    const PseudoFileSystem& system = GetParam();
    TempDir dir;
    const int result = RunInMountNamespace([&] {
        if (mount(system.type, dir.Path("").c_str(), system.type, 0, system.options) != 0) {
            std::fprintf(stderr, "mount -t %s: %s\n", system.type, std::strerror(errno));
            return kCannotMount;
        }
        if (system.made != nullptr) {
            const int made = open(dir.Path(system.made).c_str(), O_RDWR | O_CREAT, 0600);
            if (made < 0) {
                std::fprintf(stderr, "cannot make %s: %s\n", system.made, std::strerror(errno));
                return kNotThere;
            }
            close(made);
        }
        std::string path;
        for (const std::string& file : system.files)
            if (std::ifstream(dir.Path(file)).get() != EOF) {
                path = dir.Path(file);
                break;
            }
        if (path.empty()) return kNotThere;
        MSIFILEHASHINFO record = NewRecord();
        const std::error_code digested = MsiGetFileHash(path.c_str(), 0, &record);
        std::ifstream direct(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(direct), {}};
        if (system.made != nullptr) unlink(dir.Path(system.made).c_str());
        return Agrees(path, digested, record, bytes);
    });
    if (result == kCannotMount)
        GTEST_SKIP() << "no " << system.type << " can be mounted here (it takes root)";
    if (result == kNotThere) GTEST_SKIP() << "none of the files looked for in " << system.type;
    EXPECT_EQ(result, kAgrees) << "as the child wrote above";
}

INSTANTIATE_TEST_SUITE_P(
    Types, FileHashPseudoFileSystem,
    testing::Values(PseudoFileSystem{"cgroup2", nullptr, {"cgroup.max.depth"}},
                    // A hierarchy of version 1 of its own, named and with no controller.
                    PseudoFileSystem{"cgroup", "none,name=veritab-test", {"notify_on_release"}},
                    PseudoFileSystem{"tracefs", nullptr, {"README"}},
                    PseudoFileSystem{"debugfs", nullptr, {"fault_around_bytes", "sleep_time"}},
                    PseudoFileSystem{"securityfs", nullptr, {"lsm"}},
                    // A message queue's file says 80 bytes and reads its state, fewer.
                    PseudoFileSystem{"mqueue", nullptr, {"veritab-test"}, "veritab-test"}),
    [](const auto& info) { return std::string(info.param.type); });

}  // namespace
