// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file-hash service against OpenSSL's MD5, its refusals of what is not a regular file, and
// files that change while they are read.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "FileHash.h"
#include "MD5.h"
#include "ReferenceMD5.h"

namespace {

class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/veritab-test-XXXXXX";
        if (mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        path_ = name;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

std::vector<std::uint8_t> RandomBytes(std::size_t length) {
    std::mt19937 random(static_cast<unsigned>(length));
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::string HexOf(const MSIFILEHASHINFO& record) {
    return MD5DigestToHex(FileHashDigest(record));
}

std::error_code Errno(int value) {
    return {value, std::generic_category()};
}

std::error_code Error(FileHashError error) {
    return make_error_code(error);
}

MSIFILEHASHINFO NewRecord() {
    return MSIFILEHASHINFO{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
}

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
     [](const std::string& p, off_t) {
         return SetModificationTime(p, {kPast.tv_sec + 1, 0});
     },
     Error(FileHashError::Changed)},
    // An editor's save: a new file, here with the very same bytes, renamed over the old name.
    // Only the name tells: it now leads to another file.
    {"ReplacedByRename",
     [](const std::string& p, off_t size) {
         Write(p + ".new", RandomBytes(static_cast<std::size_t>(size)));
         return rename((p + ".new").c_str(), p.c_str());
     },
     Error(FileHashError::Changed)},
    // Changes of metadata alone, each of which moves the change time: the content is the same.
    {"HardLinkMade",
     [](const std::string& p, off_t) { return link(p.c_str(), (p + "2").c_str()); },
     {}},
    {"ChmodToTheSameMode",
     [](const std::string& p, off_t) {
         struct stat info {};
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

class FileHashWhileChanging : public testing::TestWithParam<std::tuple<Change, std::size_t>> {};

TEST_P(FileHashWhileChanging, GivesNoDigestOfAFileThatChanged) {
    const auto& [change, size] = GetParam();
    TempDir dir;
    const auto bytes = RandomBytes(size);
    const std::string path = Write(dir.Path("changing"), bytes);
    const timespec past[2] = {kPast, kPast};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0) << std::strerror(errno);

    bool changed = false;
    int applied = 0, applyError = 0;
    FileHashProgress progress;
    progress.report = [&](std::uint64_t done, std::uint64_t) {
        if (done == 0 || changed) return;
        changed = true;
        applied = change.apply(path, static_cast<off_t>(size));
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

INSTANTIATE_TEST_SUITE_P(Changes, FileHashWhileChanging,
                         testing::Combine(testing::ValuesIn(kChanges),
                                          testing::ValuesIn(kChangingSizes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param) >> 10) + "KiB";
                         });

// A file created empty and written to as it is read (a download, a log) is no pseudo-file: it
// gets no digest, and reading stops at the first block, or a fast writer would keep it going.
class FileHashEmptyAtFirst : public testing::TestWithParam<std::size_t> {};

TEST_P(FileHashEmptyAtFirst, GetsNoDigestOnceWrittenTo) {
    TempDir dir;
    const std::string path = Write(dir.Path("download"), {});
    std::uint64_t lastReport = 0;
    FileHashProgress progress;
    progress.report = [&](std::uint64_t done, std::uint64_t) {
        if (done == 0) Write(path, RandomBytes(GetParam()));  // before the first read
        lastReport = done;
    };
    MSIFILEHASHINFO record = NewRecord();
    record.dwData[0] = 0xDEADBEEF;
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &record, &progress), Error(FileHashError::Changed));
    EXPECT_EQ(record.dwData[0], 0xDEADBEEFu);
    EXPECT_LE(lastReport, std::uint64_t{1} << 20);  // one read
}

INSTANTIATE_TEST_SUITE_P(Writes, FileHashEmptyAtFirst, testing::Values(12, 8u << 20));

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

// How a child process ends.
enum ChildResult {
    kAgrees,
    kNoDigest,
    kDigestDiffers,
    kSizeIsItsLength,
    kStillRoot,
    kThreadsStillStart,
    kNotStarted
};

// Runs `work` in a child process, as nobody where the test runs as root, and returns how it ended.
int RunAsNormalUser(const std::function<ChildResult()>& work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return kNotStarted;
    if (child == 0) {
        constexpr gid_t kNobody = 65534;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
            std::_Exit(kStillRoot);
        }
        std::_Exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kNotStarted;
    return WEXITSTATUS(status);
}

// Whether the service gives `path` the digest of `bytes`; says why not on the standard error.
ChildResult DigestIs(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    MSIFILEHASHINFO record = NewRecord();
    const std::error_code result = MsiGetFileHash(path.c_str(), 0, &record);
    if (result) {
        std::fprintf(stderr, "%s (%zu bytes): %s\n", path.c_str(), bytes.size(),
                     result.message().c_str());
        return kNoDigest;
    }
    const std::string expected = ReferenceMD5Hex(bytes.data(), bytes.size());
    if (HexOf(record) == expected) return kAgrees;
    std::fprintf(stderr, "%s: %s, expected %s\n", path.c_str(), HexOf(record).c_str(),
                 expected.c_str());
    return kDigestDiffers;
}

class FileHashProcFile : public testing::TestWithParam<ProcFile> {};

TEST_P(FileHashProcFile, IsDigestedAsItReadsToANormalUser) {
    const std::string path = GetParam().find();
    if (path.empty()) GTEST_SKIP() << "no such file here";
    const int result = RunAsNormalUser([&] {
        std::ifstream direct(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(direct), {}};
        struct stat info {};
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
