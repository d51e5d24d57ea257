// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file-hash service over the MD5 unit, reading with plain POSIX calls: open, read, verify.
// The change rule (ChangeRule.h) says whether the bytes read are the file's; the reader
// (FileReader.h) reads them.
#include "platform/FileHash.h"

#include <fcntl.h>
#include <string.h>  // explicit_bzero, which <cstring> need not declare
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>
#include <string>
#include <thread>

#include "platform/ChangeRule.h"
#include "platform/FileReader.h"
#include "platform/SystemError.h"

namespace {

// How often an open that waits for a lease to be given up tries again.
constexpr auto kLeaseRetry = std::chrono::milliseconds(50);

class FileHashCategoryImpl : public std::error_category {
  public:
    const char* name() const noexcept override { return "filehash"; }
    std::string message(int code) const override {
        switch (static_cast<FileHashError>(code)) {
            case FileHashError::Cancelled:
                return "Cancelled";
            case FileHashError::IsPipe:
                return "Is a pipe, not a regular file";
            case FileHashError::IsDevice:
                return "Is a device, not a regular file";
            case FileHashError::IsSocket:
                return "Is a socket, not a regular file";
            case FileHashError::Changed:
                return "The file changed while it was being read";
            case FileHashError::CannotSeeChanges:
                return "A change to the file while it is read could not be seen: its file system "
                       "(a network or FUSE one) keeps its size and time for a while, and this "
                       "system refuses the call that asks for them anew (statx)";
        }
        return "Unknown error " + std::to_string(code);
    }
};

bool IsCancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

std::error_code RefuseUnlessRegular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return {};
    if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (S_ISFIFO(info.st_mode)) return FileHashError::IsPipe;
    if (S_ISSOCK(info.st_mode)) return FileHashError::IsSocket;
    return FileHashError::IsDevice;  // character or block device
}

class FileDescriptor {
  public:
    FileDescriptor() = default;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

  private:
    int fd_ = -1;
};

// Opens the regular file at `path` for reading, and gives its status as its file system has it now
// (FreshStatus), and whether the file system was asked for it. Nothing else is opened: opening a
// device can have effects of its own, and a FIFO opened for reading waits for a writer. So the name
// is looked up once, into a descriptor that opens nothing (O_PATH), and only once that is known to
// be a regular file is the file itself opened, through /proc/self/fd, which reopens that very file
// without looking the name up again: a name swapped for a device or a FIFO in between changes
// nothing. (Without /proc the name is opened again, O_NONBLOCK so that a FIFO at least cannot block
// the open.) An open that must wait for another program to give up its lease on the file (Samba's
// oplocks, NFS delegations) fails with EWOULDBLOCK while the kernel asks for the lease, and is
// tried again until it is given up or taken back.
std::error_code OpenRegularFile(const char* path, const std::atomic<bool>* cancel,
                                FileDescriptor& file, struct stat& info, bool& fresh) {
    FileDescriptor found;
    found.Reset(::open(path, O_PATH | O_CLOEXEC));
    if (found.get() < 0) return LastSystemError();
    if (::fstat(found.get(), &info) != 0) return LastSystemError();
    if (std::error_code refused = RefuseUnlessRegular(info)) return refused;
    const std::string reopen = "/proc/self/fd/" + std::to_string(found.get());
    const char* name = ::access(reopen.c_str(), F_OK) == 0 ? reopen.c_str() : path;
    for (;;) {
        file.Reset(::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (file.get() >= 0) break;
        if (errno != EWOULDBLOCK) return LastSystemError();
        if (IsCancelled(cancel)) return FileHashError::Cancelled;
        std::this_thread::sleep_for(kLeaseRetry);
    }
    if (FreshStatus(file.get(), info, fresh) != 0) return LastSystemError();
    if (std::error_code refused = RefuseUnlessRegular(info)) return refused;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return {};
}

}  // namespace

const std::error_category& FileHashCategory() {
    static const FileHashCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileHashError error) {
    return {static_cast<int>(error), FileHashCategory()};
}

std::error_code DigestFile(const char* path, const FileHashProgress* progress,
                           const ReadFunction& read, MD5Digest& digest) {
    const std::atomic<bool>* cancel = progress ? progress->cancel : nullptr;
    FileDescriptor file;
    struct stat opened = {};
    bool fresh = false;
    if (std::error_code error = OpenRegularFile(path, cancel, file, opened, fresh)) return error;
    const ChangeRule rule(file.get(), opened, fresh);
    if (std::error_code refused = rule.AtOpen()) return refused;

    const auto report = [progress, total = rule.Size()](std::uint64_t done) {
        if (progress && progress->report) progress->report(done, total);
    };
    report(0);
    MD5Context context;
    MD5Init(context);
    std::uint64_t done = 0;
    const BlockSink digestBlock = [&](std::span<const std::uint8_t> block) -> std::error_code {
        if (IsCancelled(cancel)) return FileHashError::Cancelled;
        MD5Update(context, block.data(), static_cast<std::uint32_t>(block.size()));
        done += block.size();
        report(done);
        return rule.AfterBlock(done);
    };
    BlockReader reader(file.get(), read);
    std::error_code error = ReadAndDigest(reader, rule.Size(), digestBlock);
    if (!error) error = rule.AtEnd(file.get(), path, done);
    if (error) {
        explicit_bzero(&context, sizeof context);
        return error;
    }
    MD5Final(context, digest);
    return {};
}

std::error_code MsiGetFileHash(const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                               const FileHashProgress* progress) {
    if (path == nullptr || record == nullptr || options != 0 ||
        record->dwFileHashInfoSize != sizeof(MSIFILEHASHINFO))
        return std::make_error_code(std::errc::invalid_argument);
    MD5Digest digest;
    if (std::error_code error = DigestFile(path, progress, ::read, digest)) return error;
    std::memcpy(record->dwData, digest.data(), sizeof record->dwData);
    return {};
}

MD5Digest FileHashDigest(const MSIFILEHASHINFO& record) {
    MD5Digest digest;
    static_assert(sizeof record.dwData == std::tuple_size_v<MD5Digest>);
    std::memcpy(digest.data(), record.dwData, digest.size());
    return digest;
}
