// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MD5 compression function (RFC 1321) over a run of whole blocks: 64 steps written out with
// their constants in line, and a, b, c, d kept in registers from one block to the next. Message
// words are read least significant byte first, wherever the blocks lie.
//
// MD5 runs at the speed of one chain: every step needs b, the word the step before produced.
// So each step first sums what does not need b (a, the message word and the constant), then
// the round function, whose b-dependent part comes last, then rotates and adds b. Per step that
// leaves F 5, G 4, H 4 and I 5 one-cycle operations on the chain.
#include <bit>

#include "digest/MD5Internal.h"

// a + word + constant: none of it waits for b.
#define SUM_OFF_CHAIN(a, i, t) a += LoadLittle32(blocks + 4 * (i)) + (t)

// F(b, c, d) = (b & c) | (~b & d), computed as d ^ (b & (c ^ d)): c ^ d is ready early.
#define STEP_F(a, b, c, d, i, t, s) \
    SUM_OFF_CHAIN(a, i, t);         \
    a += (d) ^ ((b) & ((c) ^ (d))); \
    a = std::rotl(a, s) + (b);

// G(b, c, d) = (b & d) | (c & ~d): its two terms never share a bit, so they can be added apart,
// the one without b first.
#define STEP_G(a, b, c, d, i, t, s) \
    SUM_OFF_CHAIN(a, i, t);         \
    a += (c) & ~(d);                \
    a += (b) & (d);                 \
    a = std::rotl(a, s) + (b);

// H(b, c, d) = b ^ c ^ d, with c ^ d ready early.
#define STEP_H(a, b, c, d, i, t, s) \
    SUM_OFF_CHAIN(a, i, t);         \
    a += (b) ^ ((c) ^ (d));         \
    a = std::rotl(a, s) + (b);

// I(b, c, d) = c ^ (b | ~d), with ~d ready early.
#define STEP_I(a, b, c, d, i, t, s) \
    SUM_OFF_CHAIN(a, i, t);         \
    a += (c) ^ ((b) | ~(d));        \
    a = std::rotl(a, s) + (b);

void MD5Transform(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count != 0; --count, blocks += 64) {
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        // Round 1
        STEP_F(a, b, c, d, 0, 0xd76aa478, 7);
        STEP_F(d, a, b, c, 1, 0xe8c7b756, 12);
        STEP_F(c, d, a, b, 2, 0x242070db, 17);
        STEP_F(b, c, d, a, 3, 0xc1bdceee, 22);
        STEP_F(a, b, c, d, 4, 0xf57c0faf, 7);
        STEP_F(d, a, b, c, 5, 0x4787c62a, 12);
        STEP_F(c, d, a, b, 6, 0xa8304613, 17);
        STEP_F(b, c, d, a, 7, 0xfd469501, 22);
        STEP_F(a, b, c, d, 8, 0x698098d8, 7);
        STEP_F(d, a, b, c, 9, 0x8b44f7af, 12);
        STEP_F(c, d, a, b, 10, 0xffff5bb1, 17);
        STEP_F(b, c, d, a, 11, 0x895cd7be, 22);
        STEP_F(a, b, c, d, 12, 0x6b901122, 7);
        STEP_F(d, a, b, c, 13, 0xfd987193, 12);
        STEP_F(c, d, a, b, 14, 0xa679438e, 17);
        STEP_F(b, c, d, a, 15, 0x49b40821, 22);
        // Round 2
        STEP_G(a, b, c, d, 1, 0xf61e2562, 5);
        STEP_G(d, a, b, c, 6, 0xc040b340, 9);
        STEP_G(c, d, a, b, 11, 0x265e5a51, 14);
        STEP_G(b, c, d, a, 0, 0xe9b6c7aa, 20);
        STEP_G(a, b, c, d, 5, 0xd62f105d, 5);
        STEP_G(d, a, b, c, 10, 0x02441453, 9);
        STEP_G(c, d, a, b, 15, 0xd8a1e681, 14);
        STEP_G(b, c, d, a, 4, 0xe7d3fbc8, 20);
        STEP_G(a, b, c, d, 9, 0x21e1cde6, 5);
        STEP_G(d, a, b, c, 14, 0xc33707d6, 9);
        STEP_G(c, d, a, b, 3, 0xf4d50d87, 14);
        STEP_G(b, c, d, a, 8, 0x455a14ed, 20);
        STEP_G(a, b, c, d, 13, 0xa9e3e905, 5);
        STEP_G(d, a, b, c, 2, 0xfcefa3f8, 9);
        STEP_G(c, d, a, b, 7, 0x676f02d9, 14);
        STEP_G(b, c, d, a, 12, 0x8d2a4c8a, 20);
        // Round 3
        STEP_H(a, b, c, d, 5, 0xfffa3942, 4);
        STEP_H(d, a, b, c, 8, 0x8771f681, 11);
        STEP_H(c, d, a, b, 11, 0x6d9d6122, 16);
        STEP_H(b, c, d, a, 14, 0xfde5380c, 23);
        STEP_H(a, b, c, d, 1, 0xa4beea44, 4);
        STEP_H(d, a, b, c, 4, 0x4bdecfa9, 11);
        STEP_H(c, d, a, b, 7, 0xf6bb4b60, 16);
        STEP_H(b, c, d, a, 10, 0xbebfbc70, 23);
        STEP_H(a, b, c, d, 13, 0x289b7ec6, 4);
        STEP_H(d, a, b, c, 0, 0xeaa127fa, 11);
        STEP_H(c, d, a, b, 3, 0xd4ef3085, 16);
        STEP_H(b, c, d, a, 6, 0x04881d05, 23);
        STEP_H(a, b, c, d, 9, 0xd9d4d039, 4);
        STEP_H(d, a, b, c, 12, 0xe6db99e5, 11);
        STEP_H(c, d, a, b, 15, 0x1fa27cf8, 16);
        STEP_H(b, c, d, a, 2, 0xc4ac5665, 23);
        // Round 4
        STEP_I(a, b, c, d, 0, 0xf4292244, 6);
        STEP_I(d, a, b, c, 7, 0x432aff97, 10);
        STEP_I(c, d, a, b, 14, 0xab9423a7, 15);
        STEP_I(b, c, d, a, 5, 0xfc93a039, 21);
        STEP_I(a, b, c, d, 12, 0x655b59c3, 6);
        STEP_I(d, a, b, c, 3, 0x8f0ccc92, 10);
        STEP_I(c, d, a, b, 10, 0xffeff47d, 15);
        STEP_I(b, c, d, a, 1, 0x85845dd1, 21);
        STEP_I(a, b, c, d, 8, 0x6fa87e4f, 6);
        STEP_I(d, a, b, c, 15, 0xfe2ce6e0, 10);
        STEP_I(c, d, a, b, 6, 0xa3014314, 15);
        STEP_I(b, c, d, a, 13, 0x4e0811a1, 21);
        STEP_I(a, b, c, d, 4, 0xf7537e82, 6);
        STEP_I(d, a, b, c, 11, 0xbd3af235, 10);
        STEP_I(c, d, a, b, 2, 0x2ad7d2bb, 15);
        // The last step adds c + b0 in one go: b0 added after it would be one more addition on
        // the chain into the next block. The empty asm keeps the compiler from splitting the sum.
        std::uint32_t cPlusB0 = c + b0;
        asm("" : "+r"(cPlusB0));
        SUM_OFF_CHAIN(b, 9, 0xeb86d391);
        b += d ^ (c | ~a);
        b = std::rotl(b, 21) + cPlusB0;

        a += a0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}
