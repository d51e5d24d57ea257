// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MD5 unit: known answers, every length around the block boundaries, any split into
// pieces, blocks read from any address, the 64-bit count, the wiped context and the
// hexadecimal text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "ReferenceMD5.h"
#include "digest/MD5.h"

namespace {
// While positive, that many more calls of operator new fail, so that the text's fallback can be
// seen. Every other allocation of the test program goes through to malloc.
int failingAllocations = 0;

bool NextAllocationFails() {
    if (failingAllocations <= 0) return false;
    --failingAllocations;
    return true;
}

void* Allocate(std::size_t size) noexcept {
    if (NextAllocationFails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (NextAllocationFails()) return nullptr;
    void* memory = nullptr;
    const auto bytes = static_cast<std::size_t>(alignment);
    return posix_memalign(&memory, bytes < sizeof(void*) ? sizeof(void*) : bytes,
                          size == 0 ? 1 : size) == 0
               ? memory
               : nullptr;
}
}  // namespace

// Every form of operator new and delete is replaced, so that whatever form GoogleTest or the
// standard library uses (nothrow, array, sized, aligned), memory from one of them always meets
// its own counterpart: under AddressSanitizer a form left out would be the sanitizer's, and
// memory from its new reaching free() here is reported as a mismatch. Out of line: gcc would
// otherwise see memory from malloc reach operator delete, or free() meet memory from operator
// new, and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* memory = Allocate(size)) return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    if (void* memory = Allocate(size)) return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = AllocateAligned(size, alignment)) return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* memory = AllocateAligned(size, alignment)) return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment,
                                     const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment,
                                       const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::align_val_t,
                                       const std::nothrow_t&) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::align_val_t,
                                         const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace {

std::string Hex(const MD5Digest& digest) {
    return MD5DigestToHex(digest);
}

MD5Digest OneCall(const std::vector<std::uint8_t>& message) {
    MD5Digest digest;
    MD5OfBuffer(message.data(), static_cast<std::uint32_t>(message.size()), digest);
    return digest;
}

// The test messages: byte i is (i * 7 + 3) mod 251. The period is prime, so no two of the first
// 251 blocks of a message are alike and a block mixed up with another changes the digest; with a
// period of 256, every fourth block would be the same.
std::vector<std::uint8_t> Pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
    return bytes;
}

struct KnownAnswer {
    const char* message;
    const char* digest;
};

class RfcSuite : public testing::TestWithParam<KnownAnswer> {};

TEST_P(RfcSuite, GivesTheRfcDigest) {
    const std::string message = GetParam().message;
    MD5Digest digest;
    MD5OfBuffer(message.data(), static_cast<std::uint32_t>(message.size()), digest);
    EXPECT_EQ(Hex(digest), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, RfcSuite,
    testing::Values(KnownAnswer{"", "D41D8CD98F00B204E9800998ECF8427E"},
                    KnownAnswer{"a", "0CC175B9C0F1B6A831C399E269772661"},
                    KnownAnswer{"abc", "900150983CD24FB0D6963F7D28E17F72"},
                    KnownAnswer{"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
                    KnownAnswer{"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
                    KnownAnswer{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                "D174AB98D277D9F5A5611C2C9F419D9F"},
                    KnownAnswer{"1234567890123456789012345678901234567890"
                                "1234567890123456789012345678901234567890",
                                "57EDF4A22BE3C955AC49DA2E2107B67A"}));

TEST(MD5Empty, NullPointerWithZeroLengthAndInitThenFinalGiveTheEmptyDigest) {
    MD5Digest fromBuffer;
    MD5OfBuffer(nullptr, 0, fromBuffer);
    EXPECT_EQ(Hex(fromBuffer), "D41D8CD98F00B204E9800998ECF8427E");

    MD5Context context;
    MD5Init(context);
    MD5Update(context, nullptr, 0);
    MD5Digest fromPieces;
    MD5Final(context, fromPieces);
    EXPECT_EQ(fromPieces, fromBuffer);
}

TEST(MD5Lengths, EveryLengthFrom0To130MatchesTheReference) {
    // Covers 55/56 (the length still fits / needs an extra block) and 63/64, 119/120, 127/128.
    for (std::size_t length = 0; length <= 130; ++length) {
        const auto message = Pattern(length);
        EXPECT_EQ(OneCall(message), ReferenceMD5(message.data(), message.size()))
            << "length " << length;
    }
}

TEST(MD5Lengths, LongMessagesInOneCallMatchTheReference) {
    // Runs of many blocks compressed in one go, with and without a partial block after them.
    for (std::size_t length : {64u * 251, 64u * 251 + 1, 1u << 20, (1u << 20) + 55}) {
        const auto message = Pattern(length);
        EXPECT_EQ(OneCall(message), ReferenceMD5(message.data(), message.size()))
            << "length " << length;
    }
}

class MD5Unaligned : public testing::TestWithParam<int> {};

TEST_P(MD5Unaligned, WholeBlocksAtAnOddAddressGiveTheReferenceDigest) {
    // Whole blocks are read where the caller has them, at whatever address.
    for (std::size_t length : {64u, 64u * 3 + 5, 64u * 20 + 63}) {
        const auto message = Pattern(length);
        std::vector<std::uint8_t> storage(length + 8);
        std::uint8_t* start = storage.data() + GetParam();
        std::memcpy(start, message.data(), length);
        MD5Digest digest;
        MD5OfBuffer(start, static_cast<std::uint32_t>(length), digest);
        EXPECT_EQ(digest, ReferenceMD5(message.data(), length)) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, MD5Unaligned, testing::Range(1, 8));

struct Split {
    const char* name;
    std::vector<std::uint32_t> pieces;  // the message is their sum long
};

class MD5Pieces : public testing::TestWithParam<Split> {};

TEST_P(MD5Pieces, SameDigestAsOneCall) {
    std::uint32_t total = 0;
    for (auto piece : GetParam().pieces) total += piece;
    const auto message = Pattern(total);

    MD5Context context;
    MD5Init(context);
    std::uint32_t offset = 0;
    for (auto piece : GetParam().pieces) {
        // Zero-length pieces go in with a null pointer, as callers may do.
        MD5Update(context, piece == 0 ? nullptr : message.data() + offset, piece);
        offset += piece;
    }
    MD5Digest digest;
    MD5Final(context, digest);
    EXPECT_EQ(digest, OneCall(message));
    EXPECT_EQ(digest, ReferenceMD5(message.data(), message.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Splits, MD5Pieces,
    testing::Values(Split{"ZeroLengthPiecesBetween", {0, 10, 0, 0, 54, 0, 100, 0}},
                    Split{"PiecesEndingOnBlockBoundaries", {64, 64, 128, 1, 63, 64}},
                    Split{"OneByteAtATime", std::vector<std::uint32_t>(150, 1)},
                    Split{"PieceThatFillsAPartialBlockExactly", {10, 54, 10, 118}},
                    Split{"LargePieceAfterAPartialBlock", {3, 1000, 5}},
                    Split{"PendingBytesOf55And56", {55, 1, 56, 8}},
                    Split{"ManyBlocksInOneCallAfterAPartialBlock", {5, 64 * 40 + 3, 56}},
                    Split{"ManyBlocksInOneCallFillingAPartialBlockExactly", {63, 64 * 40 + 1}}),
    [](const testing::TestParamInfo<Split>& info) { return std::string(info.param.name); });

TEST(MD5Pieces, EverySplitInTwoMatchesTheReference) {
    // Every number of bytes left waiting in the block (0 to 63) before a run of whole blocks, which
    // then starts at every offset from the buffer's start.
    const auto message = Pattern(64 * 5 + 37);
    const auto expected = ReferenceMD5(message.data(), message.size());
    const auto length = static_cast<std::uint32_t>(message.size());
    for (std::uint32_t first = 0; first <= length; ++first) {
        MD5Context context;
        MD5Init(context);
        MD5Update(context, message.data(), first);
        MD5Update(context, message.data() + first, length - first);
        MD5Digest digest;
        MD5Final(context, digest);
        ASSERT_EQ(digest, expected) << "first piece " << first;
    }
}

TEST(MD5Pieces, RandomSplitsOfRandomMessagesMatchTheReference) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> message(random() % 2000);
        for (auto& byte : message) byte = static_cast<std::uint8_t>(random());
        MD5Context context;
        MD5Init(context);
        std::size_t offset = 0;
        while (offset < message.size()) {
            const std::size_t piece =
                std::min<std::size_t>(random() % 200, message.size() - offset);
            MD5Update(context, message.data() + offset, static_cast<std::uint32_t>(piece));
            offset += piece;
        }
        MD5Digest digest;
        MD5Final(context, digest);
        ASSERT_EQ(digest, ReferenceMD5(message.data(), message.size())) << "round " << round;
    }
}

struct PriorCount {
    std::uint32_t high;
    std::uint32_t low;  // a multiple of 64, so no bytes wait in the block
};

class MD5LongCount : public testing::TestWithParam<PriorCount> {};

TEST_P(MD5LongCount, CarriesIntoTheHighHalfAndStoresTheBitLengthFromBoth) {
    const auto tail = Pattern(100);
    MD5Context context;
    MD5Init(context);
    context.ByteCountHigh = GetParam().high;
    context.ByteCountLow = GetParam().low;
    MD5Update(context, tail.data(), 100);

    const std::uint64_t prior = (std::uint64_t{GetParam().high} << 32) | GetParam().low;
    const std::uint64_t after = prior + 100;
    EXPECT_EQ(context.ByteCountLow, static_cast<std::uint32_t>(after));
    EXPECT_EQ(context.ByteCountHigh, static_cast<std::uint32_t>(after >> 32));

    MD5Digest digest;
    MD5Final(context, digest);
    EXPECT_EQ(digest, ReferenceMD5AfterCount(prior, tail.data(), tail.size()));
}

INSTANTIATE_TEST_SUITE_P(Counts, MD5LongCount,
                         testing::Values(PriorCount{0, 0xFFFFFFC0},  // wraps into the high half
                                         PriorCount{1, 0x00000040},  // already past 4 GiB
                                         PriorCount{0x20000000, 0xFFFFFFC0}));  // bits pass 2^64

TEST(MD5Final, LeavesEveryByteOfTheContextZero) {
    for (std::uint32_t length : {0u, 10u, 60u, 64u, 200u}) {
        const auto message = Pattern(length);
        MD5Context context;
        MD5Init(context);
        MD5Update(context, message.data(), length);
        MD5Digest digest;
        MD5Final(context, digest);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&context);
        EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](auto b) { return b == 0; }))
            << "length " << length;
    }
}

TEST(MD5DigestToHex, HighNibbleFirstInByteOrderUpperCase) {
    MD5Digest digest{0x00, 0x1F, 0xA0, 0x09, 0xFF, 0x10, 0xab, 0xcd,
                     0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0x9A, 0xBC};
    EXPECT_EQ(MD5DigestToHex(digest),
              "001FA009FF10ABCDEF0123456789"
              "9ABC");
}

TEST(MD5DigestToHex, ThirtyTwoFWhenTheTextCannotBeAllocatedOnce) {
    const MD5Digest digest{0x12, 0x34};
    failingAllocations = 1;
    const std::string text = MD5DigestToHex(digest);
    failingAllocations = 0;
    EXPECT_EQ(text, std::string(32, 'F'));
}

TEST(MD5DigestToHex, OutOfMemoryReachesTheCallerWhenTheFallbackFailsToo) {
    const MD5Digest digest{0x12, 0x34};
    failingAllocations = 2;
    bool thrown = false;
    try {
        MD5DigestToHex(digest);
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    failingAllocations = 0;
    EXPECT_TRUE(thrown);
}
}  // namespace
