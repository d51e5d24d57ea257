// Prints how fast the MD5 unit and the file-hash service run beside OpenSSL, md5sum and
// openssl dgst, all in one run, as medians over several rounds and as ratios.
//   veritab_bench                 all figures (makes a 1 GiB file of random bytes in /tmp)
//   veritab_bench --hash FILE     digests FILE through the service and prints its digest
//   veritab_bench --memory        only the MD5 unit against OpenSSL, in memory
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FileHash.h"
#include "MD5.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Alternates the contenders round by round, so that a noisy moment hurts both alike.
std::vector<double> MedianTimes(const std::vector<std::function<void()>>& contenders) {
    std::vector<std::vector<double>> times(contenders.size());
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t i = 0; i < contenders.size(); ++i)
            times[i].push_back(Seconds(contenders[i]));
    std::vector<double> medians;
    for (auto& t : times) medians.push_back(Median(t));
    return medians;
}

std::uint8_t sink;  // keeps the digests alive, so the work is not optimised away

void OursOver(const std::vector<std::uint8_t>& buffer, std::size_t piece, std::size_t total) {
    MD5Context context;
    MD5Init(context);
    for (std::size_t done = 0; done < total; done += piece)
        MD5Update(context, buffer.data(), static_cast<std::uint32_t>(piece));
    MD5Digest digest;
    MD5Final(context, digest);
    sink ^= digest[0];
}

void OpenSslOver(const std::vector<std::uint8_t>& buffer, std::size_t piece, std::size_t total) {
    MD5_CTX context;
    MD5_Init(&context);
    for (std::size_t done = 0; done < total; done += piece)
        MD5_Update(&context, buffer.data(), piece);
    unsigned char digest[16];
    MD5_Final(digest, &context);
    sink ^= digest[0];
}

void MemoryFigures() {
    std::vector<std::uint8_t> buffer(256u << 20);
    std::mt19937 random(1);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
    struct Case {
        const char* name;
        std::size_t piece;
    };
    for (const Case& c : {Case{"256 MiB buffer", buffer.size()}, Case{"1 MiB x 256", 1u << 20}}) {
        const std::size_t total = buffer.size();
        const auto t = MedianTimes({[&] { OursOver(buffer, c.piece, total); },
                                    [&] { OpenSslOver(buffer, c.piece, total); }});
        const double mib = static_cast<double>(total) / (1 << 20);
        std::printf("MD5 in memory, %-15s  ours %7.1f MiB/s  OpenSSL %7.1f MiB/s  ratio %.3f\n",
                    c.name, mib / t[0], mib / t[1], t[1] / t[0]);
    }
}

struct ProcessRun {
    double seconds;
    long peakKiB;
};

ProcessRun RunProcess(const std::vector<std::string>& argv) {
    std::fflush(stdout);  // or the child would print our buffered lines again
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    return {seconds, usage.ru_maxrss};
}

// Drops the file from the page cache, so the next reader waits for the disk.
void Evict(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

int HashOne(const char* path) {
    MSIFILEHASHINFO record{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
    const unsigned result = MsiGetFileHash(path, 0, &record);
    if (result != 0) {
        std::fprintf(stderr, "%s: %s\n", path, FileHashErrorText(result).c_str());
        return 1;
    }
    MD5Digest digest;
    std::memcpy(digest.data(), record.dwData, 16);
    std::string hex = MD5DigestToHex(digest);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return std::tolower(c); });
    std::printf("%s\n", hex.c_str());
    return 0;
}

void FileFigures(const std::string& self) {
    const std::string path = "/tmp/veritab-bench-1GiB.bin";
    std::ifstream existing(path, std::ios::binary | std::ios::ate);
    if (!existing || existing.tellg() != (1 << 30)) {
        std::printf("(writing %s)\n", path.c_str());
        std::ofstream out(path, std::ios::binary);
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> chunk(1 << 17);
        for (int i = 0; i < 1024; ++i) {
            for (auto& w : chunk) w = random();
            out.write(reinterpret_cast<const char*>(chunk.data()), 1 << 20);
        }
    }
    for (const bool cached : {true, false}) {
        const std::vector<std::vector<std::string>> commands = {
            {self, "--hash", path}, {"md5sum", path}, {"openssl", "dgst", "-md5", path}};
        std::vector<std::vector<double>> times(commands.size());
        long peak = 0;
        for (int round = 0; round < kRounds; ++round)
            for (std::size_t i = 0; i < commands.size(); ++i) {
                if (cached)
                    RunProcess({"cat", path});  // into the page cache
                else
                    Evict(path);
                const ProcessRun run = RunProcess(commands[i]);
                times[i].push_back(run.seconds);
                if (i == 0) peak = std::max(peak, run.peakKiB);
            }
        const double ours = Median(times[0]), md5sum = Median(times[1]),
                     openssl = Median(times[2]);
        std::printf("1 GiB %s file, whole processes: service %.3f s  md5sum %.3f s  "
                    "openssl dgst %.3f s\n",
                    cached ? "cached" : "uncached", ours, md5sum, openssl);
        std::printf("  ratio to md5sum %.3f, to openssl dgst %.3f, to the faster %.3f; "
                    "service peak resident memory %ld KiB\n",
                    md5sum / ours, openssl / ours, std::min(md5sum, openssl) / ours, peak);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hash") == 0) return HashOne(argv[2]);
    MemoryFigures();
    if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return 0;
    FileFigures(argv[0]);
    return 0;
}
