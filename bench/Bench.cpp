// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how fast the MD5 unit and the file-hash service run beside OpenSSL, md5sum and
// openssl dgst, all in one run, as medians over several rounds and as ratios.
//   veritab_bench                 all figures (makes a 2 GiB file of random bytes in /tmp)
//   veritab_bench --hash FILE     digests FILE through the service and prints its digest
//   veritab_bench --memory        only the MD5 unit against OpenSSL, in memory
//   veritab_bench --files         only the file figures
//   veritab_bench --small-files [OTHER]
//                                 only the small-file figure; with OTHER, another build of this
//                                 benchmark, paired rounds of the two, turn about (each
//                                 round's process prints its figure: --small-file-seconds)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Measure.h"
#include "digest/MD5.h"
#include "platform/FileHash.h"

namespace {

constexpr int kRounds = 5;

std::uint8_t sink;  // keeps the digests alive, so the work is not optimised away

// The MD5 unit against OpenSSL in memory. The two take turns over the same pieces and the one
// that goes first changes from piece to piece, so that drift and fetching a piece from memory
// fall on both alike; figures are medians over the rounds. Pieces are timed in this thread's
// processor time, so that the time other programs take the core from us is not counted.
constexpr int kMemoryRounds = 9;

double ClockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double CpuSeconds(const std::function<void()>& work) {
    const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    work();
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

// Dependent one-cycle additions: the time they take gives the core's clock rate meanwhile.
constexpr std::uint64_t kChainAdds = 1 << 20;

double AddChainSeconds() {
#if defined(__x86_64__)
    return CpuSeconds([] {
        std::uint64_t x = 0;
        for (std::uint64_t i = 0; i < kChainAdds / 8; ++i)
            asm volatile(
                "add %0, %0\n\tadd %0, %0\n\tadd %0, %0\n\tadd %0, %0\n\t"
                "add %0, %0\n\tadd %0, %0\n\tadd %0, %0\n\tadd %0, %0"
                : "+r"(x));
    });
#else
    return 0;  // no clock estimate, so no cycles per byte
#endif
}

struct RoundTimes {
    double ours = 0, openssl = 0, clockHz = 0;
};

// Runs ours(i) and openssl(i) for every piece i, turn about, `rounds` times.
std::vector<RoundTimes> Alternate(std::size_t pieces, const std::function<void(std::size_t)>& ours,
                                  const std::function<void(std::size_t)>& openssl) {
    std::vector<RoundTimes> rounds;
    for (int round = 0; round < kMemoryRounds; ++round) {
        RoundTimes times;
        double chain = 0;
        for (std::size_t i = 0; i < pieces; ++i) {
            if (i % 2 == 0) {
                times.ours += CpuSeconds([&] { ours(i); });
                times.openssl += CpuSeconds([&] { openssl(i); });
            } else {
                times.openssl += CpuSeconds([&] { openssl(i); });
                times.ours += CpuSeconds([&] { ours(i); });
            }
            chain += AddChainSeconds();
        }
        times.clockHz = chain > 0 ? static_cast<double>(pieces * kChainAdds) / chain : 0;
        rounds.push_back(times);
    }
    return rounds;
}

struct PairFigures {
    double ours, openssl, ratio, ratioLow, ratioHigh, oursCycles, opensslCycles, clockHz;
};

// Medians over the rounds: seconds per round, OpenSSL's time over ours (above 1: ours is faster)
// with its spread, and cycles per byte for `bytes` bytes a round.
PairFigures Summarise(const std::vector<RoundTimes>& rounds, double bytes) {
    std::vector<double> ours, openssl, ratio, oursCycles, opensslCycles, clockHz;
    for (const RoundTimes& r : rounds) {
        ours.push_back(r.ours);
        openssl.push_back(r.openssl);
        ratio.push_back(r.openssl / r.ours);
        oursCycles.push_back(r.ours * r.clockHz / bytes);
        opensslCycles.push_back(r.openssl * r.clockHz / bytes);
        clockHz.push_back(r.clockHz);
    }
    return {Median(ours),
            Median(openssl),
            Median(ratio),
            *std::min_element(ratio.begin(), ratio.end()),
            *std::max_element(ratio.begin(), ratio.end()),
            Median(oursCycles),
            Median(opensslCycles),
            Median(clockHz)};
}

// One 256 MiB message fed in 4 MiB pieces; OpenSSL through EVP, as its own tools do.
void StreamFigures(const std::vector<std::uint8_t>& buffer) {
    constexpr std::size_t kPiece = 4u << 20;
    const std::size_t pieces = buffer.size() / kPiece;
    MD5Context ours;
    EVP_MD_CTX* openssl = EVP_MD_CTX_new();
    const auto rounds = Alternate(
        pieces,
        [&](std::size_t i) {
            if (i == 0) MD5Init(ours);
            MD5Update(ours, buffer.data() + i * kPiece, kPiece);
            if (i + 1 == pieces) {
                MD5Digest digest;
                MD5Final(ours, digest);
                sink ^= digest[0];
            }
        },
        [&](std::size_t i) {
            if (i == 0) EVP_DigestInit_ex(openssl, EVP_md5(), nullptr);
            EVP_DigestUpdate(openssl, buffer.data() + i * kPiece, kPiece);
            if (i + 1 == pieces) {
                unsigned char digest[EVP_MAX_MD_SIZE];
                unsigned int length = 0;
                EVP_DigestFinal_ex(openssl, digest, &length);
                sink ^= digest[0];
            }
        });
    EVP_MD_CTX_free(openssl);
    const double bytes = static_cast<double>(buffer.size());
    const PairFigures f = Summarise(rounds, bytes);
    const double mib = bytes / (1 << 20);
    std::printf(
        "MD5 in memory, 256 MiB in 4 MiB pieces: ours %.1f MiB/s, OpenSSL EVP %.1f MiB/s, "
        "ratio %.3f (rounds %.3f to %.3f)\n",
        mib / f.ours, mib / f.openssl, f.ratio, f.ratioLow, f.ratioHigh);
    if (f.clockHz > 0)
        std::printf("  cycles per byte at %.2f GHz: ours %.2f, OpenSSL %.2f\n", f.clockHz / 1e9,
                    f.oursCycles, f.opensslCycles);
}

// Many whole messages of one length, each Init, Update and Final; OpenSSL through its MD5_*
// calls, which skip EVP's per-message overhead and so are the harder yardstick here.
void MessageFigures(const std::vector<std::uint8_t>& buffer, std::size_t length) {
    constexpr std::size_t kPieces = 16;
    const std::size_t perPiece = (1u << 20) / length;
    const auto rounds = Alternate(
        kPieces,
        [&](std::size_t) {
            for (std::size_t k = 0; k < perPiece; ++k) {
                MD5Context context;
                MD5Init(context);
                MD5Update(context, buffer.data(), static_cast<std::uint32_t>(length));
                MD5Digest digest;
                MD5Final(context, digest);
                sink ^= digest[0];
            }
        },
        [&](std::size_t) {
            for (std::size_t k = 0; k < perPiece; ++k) {
                MD5_CTX context;
                MD5_Init(&context);
                MD5_Update(&context, buffer.data(), length);
                unsigned char digest[16];
                MD5_Final(digest, &context);
                sink ^= digest[0];
            }
        });
    const double messages = static_cast<double>(kPieces * perPiece);
    const PairFigures f = Summarise(rounds, messages * static_cast<double>(length));
    std::printf(
        "MD5 of whole %5zu B messages: ours %7.0f k/s, OpenSSL MD5_* %7.0f k/s, "
        "ratio %.3f (rounds %.3f to %.3f)\n",
        length, messages / f.ours / 1e3, messages / f.openssl / 1e3, f.ratio, f.ratioLow,
        f.ratioHigh);
}

void MemoryFigures() {
    std::vector<std::uint8_t> buffer(256u << 20);
    std::mt19937 random(1);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
    StreamFigures(buffer);
    for (std::size_t length : {64u, 1024u, 16384u}) MessageFigures(buffer, length);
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
    // Passed as the window passes them, so that their cost is in the figures.
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> done{0}, total{0};
    FileHashProgress progress;
    progress.cancel = &cancel;
    progress.report = [&](std::uint64_t bytesDone, std::uint64_t bytesTotal) {
        done.store(bytesDone, std::memory_order_relaxed);
        total.store(bytesTotal, std::memory_order_relaxed);
    };
    MSIFILEHASHINFO record{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
    const std::error_code result = MsiGetFileHash(path, 0, &record, &progress);
    if (result) {
        std::fprintf(stderr, "%s: %s\n", path, result.message().c_str());
        return 1;
    }
    std::string hex = MD5DigestToHex(FileHashDigest(record));
    std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return std::tolower(c); });
    std::printf("%s\n", hex.c_str());
    return 0;
}

// The file path's own cost: the service on the cached file beside the MD5 unit over as many
// bytes from a buffer that stays in the cache, turn about with the first to go changing each
// round. Wall time, since the service's reader copies out of the page cache on another thread;
// the processor time of both its threads shows what that copy costs.
void FilePathLoss(const std::string& path) {
    std::vector<std::uint8_t> buffer(1u << 20, 0x5a);
    const auto service = [&] {
        MSIFILEHASHINFO record{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
        if (MsiGetFileHash(path.c_str(), 0, &record)) std::fprintf(stderr, "service failed\n");
        sink ^= static_cast<std::uint8_t>(record.dwData[0]);
    };
    const auto unit = [&] {
        MD5Context context;
        MD5Init(context);
        for (std::uint64_t done = 0; done < kBenchFileSize; done += buffer.size())
            MD5Update(context, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        MD5Digest digest;
        MD5Final(context, digest);
        sink ^= digest[0];
    };
    std::vector<double> serviceTimes, serviceCpu, unitTimes;
    const auto timeService = [&] {
        const double cpuBefore = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        serviceTimes.push_back(WallSeconds(service));
        serviceCpu.push_back(ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore);
    };
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) timeService();
        unitTimes.push_back(WallSeconds(unit));
        if (round % 2 == 1) timeService();
    }
    const double mib = static_cast<double>(kBenchFileSize) / (1 << 20);
    const double serviceSeconds = Median(serviceTimes), unitSeconds = Median(unitTimes);
    std::printf(
        "2 GiB cached file in this process: service %.1f MiB/s, MD5 unit in memory %.1f MiB/s; "
        "the file path costs %.1f%% in wall time\n",
        mib / serviceSeconds, mib / unitSeconds, (serviceSeconds / unitSeconds - 1) * 100);
    std::printf(
        "  the service's processor time on both its threads: %.3f s for %.3f s of wall time\n",
        Median(serviceCpu), serviceSeconds);
}

// Many small files, where the service's own calls around the read (open, status, the checks at
// the end) weigh most: 2000 files of 1 byte to 16 KiB, 8 KiB on average, in the page cache.
constexpr int kSmallFiles = 2000;

// /tmp/veritab-bench-small: the small files, written the first time they are asked for.
std::vector<std::string> SmallFiles() {
    const std::string folder = "/tmp/veritab-bench-small";
    std::vector<std::string> paths;
    for (int i = 0; i < kSmallFiles; ++i) paths.push_back(folder + "/" + std::to_string(i));
    const std::string complete = folder + "/complete";
    struct stat info = {};
    if (::stat(complete.c_str(), &info) == 0) return paths;
    std::fprintf(stderr, "(writing %d files in %s)\n", kSmallFiles, folder.c_str());
    ::mkdir(folder.c_str(), 0755);
    std::mt19937 random(11);
    for (int i = 0; i < kSmallFiles; ++i) {
        std::vector<char> bytes(static_cast<std::size_t>(i) * 8191 % 16384 + 1);
        for (char& b : bytes) b = static_cast<char>(random());
        std::ofstream(paths[static_cast<std::size_t>(i)], std::ios::binary)
            .write(bytes.data(), static_cast<long>(bytes.size()));
    }
    std::ofstream(complete) << "written\n";
    return paths;
}

// Seconds per file through the service, passed what the window passes: the median of several
// passes over every small file, after one that brings them into the caches. A small file is read
// on the caller's thread, so the time is this thread's processor time (its system calls
// included), which the time other programs take the core from us does not count.
double SmallFileSeconds() {
    const std::vector<std::string> paths = SmallFiles();
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> done{0};
    FileHashProgress progress;
    progress.cancel = &cancel;
    progress.report = [&](std::uint64_t bytesDone, std::uint64_t) {
        done.store(bytesDone, std::memory_order_relaxed);
    };
    const auto pass = [&] {
        for (const std::string& path : paths) {
            MSIFILEHASHINFO record{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
            if (MsiGetFileHash(path.c_str(), 0, &record, &progress))
                std::fprintf(stderr, "%s: no digest\n", path.c_str());
            sink ^= static_cast<std::uint8_t>(record.dwData[0]);
        }
    };
    pass();
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) times.push_back(CpuSeconds(pass));
    return Median(times) / kSmallFiles;
}

// The small-file figure of a build of this benchmark, run as a process of its own.
double ProcessSmallFileSeconds(const std::string& bench) {
    std::fflush(stdout);
    FILE* run = ::popen(("'" + bench + "' --small-file-seconds").c_str(), "r");
    double seconds = 0;
    if (run == nullptr || std::fscanf(run, "%lf", &seconds) != 1)
        std::fprintf(stderr, "%s gave no figure\n", bench.c_str());
    if (run) ::pclose(run);
    return seconds;
}

// This build against another on the same small files: each round runs both as processes, the
// one that goes first changing from round to round, and pairs their figures.
void SmallFilesAgainst(const std::string& self, const std::string& other) {
    constexpr int kPairedRounds = 21;
    SmallFiles();  // written before either build reads them
    std::vector<double> ours, theirs, ratio;
    for (int round = 0; round < kPairedRounds; ++round) {
        double a = 0, b = 0;
        if (round % 2 == 0) {
            a = ProcessSmallFileSeconds(self);
            b = ProcessSmallFileSeconds(other);
        } else {
            b = ProcessSmallFileSeconds(other);
            a = ProcessSmallFileSeconds(self);
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratio.push_back(a / b);
    }
    std::printf(
        "%d small files, %d paired rounds, processor time: this build %.2f us per file, %s "
        "%.2f us; this build's time over the other's %.3f (rounds %.3f to %.3f)\n",
        kSmallFiles, kPairedRounds, Median(ours) * 1e6, other.c_str(), Median(theirs) * 1e6,
        Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
        *std::max_element(ratio.begin(), ratio.end()));
}

// The service's cost per small file beside the MD5 unit over the same bytes in memory: what
// opening, checking and closing a file adds to its digest.
void SmallFileFigures() {
    const double service = SmallFileSeconds();
    std::vector<std::vector<char>> contents;
    for (const std::string& path : SmallFiles()) {
        std::ifstream in(path, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto unit = [&] {
        for (const auto& bytes : contents) {
            MD5Digest digest;
            MD5OfBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), digest);
            sink ^= digest[0];
        }
    };
    unit();
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) times.push_back(CpuSeconds(unit));
    const double inMemory = Median(times) / kSmallFiles;
    std::printf(
        "%d cached small files (8 KiB on average), processor time: service %.2f us per file, "
        "MD5 unit in memory %.2f us; the file costs %.2f us more\n",
        kSmallFiles, service * 1e6, inMemory * 1e6, (service - inMemory) * 1e6);
}

void FileFigures(const std::string& self) {
    SmallFileFigures();
    const std::string path = BenchFile();
    RunProcess({"cat", path});
    FilePathLoss(path);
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
        const double ours = Median(times[0]), md5sum = Median(times[1]), openssl = Median(times[2]);
        std::printf(
            "2 GiB %s file, whole processes: service %.3f s  md5sum %.3f s  "
            "openssl dgst %.3f s\n",
            cached ? "cached" : "uncached", ours, md5sum, openssl);
        std::printf(
            "  ratio to md5sum %.3f, to openssl dgst %.3f, to the faster %.3f; "
            "service peak resident memory %ld KiB\n",
            md5sum / ours, openssl / ours, std::min(md5sum, openssl) / ours, peak);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hash") == 0) return HashOne(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--small-file-seconds") == 0) {
        std::printf("%.9f\n", SmallFileSeconds());
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--small-files") == 0) {
        if (argc == 3)
            SmallFilesAgainst(argv[0], argv[2]);
        else
            SmallFileFigures();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--files") == 0) {
        FileFigures(argv[0]);
        return 0;
    }
    MemoryFigures();
    if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return 0;
    FileFigures(argv[0]);
    return 0;
}
