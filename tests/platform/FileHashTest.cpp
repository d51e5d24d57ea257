// The file-hash service against OpenSSL's MD5, and its refusals of what is not a regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include <random>
#include <string>
#include <vector>

#include "FileHash.h"
#include "MD5.h"
#include "ReferenceMD5.h"

namespace {

class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/veritab-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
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
    MD5Digest digest;
    std::memcpy(digest.data(), record.dwData, 16);
    return MD5DigestToHex(digest);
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
    ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record), 0u);
    EXPECT_EQ(HexOf(record), ReferenceMD5Hex(bytes.data(), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileHashContent,
    testing::Values(ContentCase{"Empty", 0}, ContentCase{"OneBlock", 64},
                    ContentCase{"OddSize", 1000003},
                    // Larger than the service's read buffer, ending part-way into a buffer.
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
        ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record), 0u);
        EXPECT_EQ(HexOf(record), ReferenceMD5Hex(bytes.data(), bytes.size()));
    }
}

struct Refusal {
    const char* name;
    unsigned expected;
};

class FileHashRefuses : public testing::TestWithParam<Refusal> {
  protected:
    // Makes the thing the case names, inside dir, and returns its path.
    std::string Make(const std::string& name) {
        const std::string path = dir_.Path(name);
        if (name == "folder") mkdir(path.c_str(), 0700);
        if (name == "fifo") mkfifo(path.c_str(), 0600);
        if (name == "brokenlink") symlink("/nonexistent/target", path.c_str());
        if (name == "socket") {
            socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        if (name == "device") return "/dev/null";
        return path;
    }
    ~FileHashRefuses() override {
        if (socket_ >= 0) close(socket_);
    }
    TempDir dir_;
    int socket_ = -1;
};

TEST_P(FileHashRefuses, AtOnceWithItsOwnErrorAndLeavesTheRecord) {
    const std::string path = Make(GetParam().name);
    MSIFILEHASHINFO record = NewRecord();
    record.dwData[0] = 0xDEADBEEF;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &record), GetParam().expected);
    // A FIFO must not wait for a writer; a generous bound, as the machine may be busy.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(record.dwData[0], 0xDEADBEEFu);
    EXPECT_FALSE(FileHashErrorText(GetParam().expected).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileHashRefuses,
                         testing::Values(Refusal{"missing", ENOENT}, Refusal{"folder", EISDIR},
                                         Refusal{"fifo", FILEHASH_IS_PIPE},
                                         Refusal{"device", FILEHASH_IS_DEVICE},
                                         Refusal{"socket", FILEHASH_IS_SOCKET},
                                         Refusal{"brokenlink", ENOENT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileHash, ErrorTextsUseTheSystemsWords) {
    EXPECT_EQ(FileHashErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(FileHashErrorText(EACCES), "Permission denied");
    EXPECT_EQ(FileHashErrorText(EISDIR), "Is a directory");
    EXPECT_EQ(FileHashErrorText(FILEHASH_IS_PIPE), "Is a pipe, not a regular file");
}

TEST(FileHash, UnreadableFileIsRefusedWithPermissionDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string path = Write(dir.Path("secret"), RandomBytes(10));
    chmod(path.c_str(), 0);
    MSIFILEHASHINFO record = NewRecord();
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &record), static_cast<unsigned>(EACCES));
}

TEST(FileHash, RefusesOptionsAndAWrongRecordSize) {
    TempDir dir;
    const std::string path = Write(dir.Path("file"), RandomBytes(10));
    MSIFILEHASHINFO record = NewRecord();
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 1, &record), FILEHASH_BAD_ARGUMENT);
    record.dwFileHashInfoSize = 16;
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &record), FILEHASH_BAD_ARGUMENT);
    EXPECT_EQ(MsiGetFileHash(nullptr, 0, &record), FILEHASH_BAD_ARGUMENT);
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
    ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record, &progress), 0u);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), bytes.size());

    // Cancelled after the first block: stops there and leaves the record alone.
    reports.clear();
    progress.report = [&](std::uint64_t done, std::uint64_t) {
        reports.push_back(done);
        cancel = true;
    };
    MSIFILEHASHINFO cancelled = NewRecord();
    EXPECT_EQ(MsiGetFileHash(path.c_str(), 0, &cancelled, &progress), FILEHASH_CANCELLED);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(cancelled.dwData[0], 0u);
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
    ASSERT_EQ(MsiGetFileHash(path.c_str(), 0, &record), 0u);
    std::string md5sum(32, ' ');
    FILE* tool = popen(("md5sum '" + path + "'").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(fread(md5sum.data(), 1, 32, tool), 32u);
    pclose(tool);
    for (char& c : md5sum) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(HexOf(record), md5sum);
}

}  // namespace
