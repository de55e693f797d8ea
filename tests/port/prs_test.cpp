// PRS expansion and the fixture builder's compressor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/prs.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Expands img into a destination of exactly cap bytes (heap, so the sanitizer
// sees any access past either buffer). The image is copied to a heap block of
// exactly its own length for the same reason.
int32_t Expand(const Bytes& img, size_t cap, Bytes* out = nullptr) {
    std::vector<uint8_t>* src = new std::vector<uint8_t>(img);
    uint8_t* dst = new uint8_t[cap ? cap : 1];
    int32_t n = PrsDecompress(src->data(), src->size(), dst, cap);
    if (out && n >= 0) out->assign(dst, dst + n);
    delete[] dst;
    delete src;
    return n;
}

// Expands an image copied to `offset` of an area of `area` bytes into that same
// area's start, as a loader does in place; *area_bytes holds the area afterwards.
int32_t ExpandInPlace(const Bytes& img, size_t area, size_t offset, Bytes* area_bytes) {
    area_bytes->assign(area, 0xCD);
    std::memcpy(area_bytes->data() + offset, img.data(), img.size());
    return PrsDecompress(area_bytes->data() + offset, img.size(), area_bytes->data(), area);
}

struct VectorCase {
    const char* what;
    Bytes image;
    Bytes expected;
};

TEST(PrsDecompress, HandBuiltImagesGiveTheirStatedOutput) {
    const VectorCase cases[] = {
        {"end marker only", {0x02, 0x00, 0x00}, {}},
        {"literals then long copy of 3 at -4", {0xAF, 0x61, 0x62, 0x63, 0x64, 0xE1, 0xFF, 0x00, 0x00}, Str("abcdabc")},
        {"literal then short copy of 5 at -1", {0x59, 0x78, 0xFF, 0x00, 0x00}, Str("xxxxxx")},
        // bits 1 (z), 0 1 (long, v = 0xFFF8: offset -1, n = 0, extra 0xFF: 256), 0 1 end
        {"long copy with extra length byte 0xFF",
         {0x15, 0x7A, 0xF8, 0xFF, 0xFF, 0x00, 0x00},
         Str(std::string(257, 'z'))},
        // eight literals use up the first control byte; the ninth bit comes from the
        // byte after the eighth literal
        {"ninth bit from the byte after the data",
         {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x02, 0x00, 0x00},
         Str("abcdefgh")},
        // seven literals and the first flag bit; the second control byte is fetched
        // for the next flag bit, before the short copy's offset byte
        {"control byte fetched inside a short copy",
         {0x7F, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x16, 0xFF, 0x00, 0x00},
         Str("abcdefgggggg")},
        // bits 1 (q), 0 1 (long: v = 0xFFFA, offset -1, n = 2, length 4), 0 1 end
        {"long copy with 3-bit length", {0x15, 'q', 0xFA, 0xFF, 0x00, 0x00}, Str("qqqqq")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        EXPECT_EQ(Expand(c.image, c.expected.size(), &out), static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(out, c.expected);
        // Bytes after the end marker are never read.
        Bytes padded = c.image;
        padded.push_back(0xEE);
        EXPECT_EQ(Expand(padded, c.expected.size() + 8), static_cast<int32_t>(c.expected.size()));
    }
}

TEST(PrsDecompress, RefusesBadImages) {
    const struct {
        const char* what;
        Bytes image;
        size_t cap;
    } cases[] = {
        {"empty image", {}, 16},
        {"no end marker", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 16},
        {"end marker cut after its low byte", {0x02, 0x00}, 16},
        {"short copy missing its offset byte", {0x00}, 16},
        {"long copy missing its length byte", {0x15, 'z', 0xF8, 0xFF}, 300},
        // bits 1 (a), 0 0 1 1 (short copy of 5 at -2) with one byte written
        {"short copy before the output start", {0x19, 'a', 0xFE, 0x00, 0x00}, 16},
        // bits 1 (a), 0 1 (long: v = 0x0001, offset -8192, length 3)
        {"long copy before the output start", {0x15, 'a', 0x01, 0x00, 0x00, 0x00}, 16},
        {"long copy at the first byte", {0x02, 0xF9, 0xFF, 0x00, 0x00}, 16},
        {"output one byte short", {0xAF, 0x61, 0x62, 0x63, 0x64, 0xE1, 0xFF, 0x00, 0x00}, 6},
        {"literal into an empty area", {0x59, 0x78, 0xFF, 0x00, 0x00}, 0},
        {"copy past the end of the area", {0x15, 0x7A, 0xF8, 0xFF, 0xFF, 0x00, 0x00}, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Expand(c.image, c.cap), -1);
    }
}

TEST(PrsDecompress, EveryTruncationOfARealImageIsRefused) {
    Bytes data = MakeTextLikeData(3000, 7);
    Bytes img = PrsCompress(data);
    ASSERT_EQ(Expand(img, data.size()), static_cast<int32_t>(data.size()));
    for (size_t len = 0; len + 1 < img.size(); ++len) {
        Bytes cut(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(len));
        ASSERT_EQ(Expand(cut, data.size()), -1) << "prefix of " << len << " bytes";
    }
}

TEST(PrsDecompress, InPlaceExpansionStopsBeforeUnreadInput) {
    Bytes data(1000, 'A');
    Bytes img = PrsCompress(data);
    ASSERT_LT(img.size(), 64u);
    const size_t area = 4096;

    // Image at the end of the area: the output never reaches it.
    std::vector<uint8_t> buf(area, 0);
    std::memcpy(buf.data() + area - img.size(), img.data(), img.size());
    ASSERT_EQ(PrsDecompress(buf.data() + area - img.size(), img.size(), buf.data(), area), 1000);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 1000), data);

    // Image just after the start: the output would overwrite bytes not yet read.
    std::fill(buf.begin(), buf.end(), 0);
    std::memcpy(buf.data() + 2, img.data(), img.size());
    EXPECT_EQ(PrsDecompress(buf.data() + 2, img.size(), buf.data(), area), -1);
}

// Kinds of copies found in an image, walked independently of the expander.
struct CopyKinds {
    size_t literals = 0, shortCopies = 0, longThreeBit = 0, longExtraByte = 0;
};

CopyKinds Classify(const Bytes& img) {
    CopyKinds k;
    size_t ip = 0;
    int left = 0;
    unsigned ctrl = 0;
    auto bit = [&] {
        if (left == 0) {
            ctrl = img.at(ip++);
            left = 8;
        }
        int b = ctrl & 1;
        ctrl >>= 1;
        --left;
        return b;
    };
    for (;;) {
        if (bit()) {
            ++k.literals;
            ++ip;
        } else if (!bit()) {
            bit();
            bit();
            ++ip;
            ++k.shortCopies;
        } else {
            unsigned v = img.at(ip) | (img.at(ip + 1) << 8);
            ip += 2;
            if (v == 0) break;
            if (v & 7) {
                ++k.longThreeBit;
            } else {
                ++ip;
                ++k.longExtraByte;
            }
        }
    }
    EXPECT_EQ(ip, img.size()) << "image ends at its end marker";
    return k;
}

// Runs of 300 bytes repeating a pattern of each period from 1 to maxPeriod:
// copies that overlap themselves at every short distance.
Bytes Periodic(int maxPeriod) {
    Bytes out;
    for (int period = 1; period <= maxPeriod; ++period)
        for (int i = 0; i < 300; ++i) out.push_back(static_cast<uint8_t>(period * 16 + i % period));
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PrsCompress, RoundTripsThroughTheExpander) {
    Bytes block8k = MakeRandomData(8191, 11);
    Bytes block256 = MakeRandomData(256, 12);
    Bytes runs;
    for (int r = 0; r < 40; ++r) runs.insert(runs.end(), static_cast<size_t>(1 + r * 37), static_cast<uint8_t>(r * 7));
    Bytes copies256;
    for (int r = 0; r < 20; ++r) copies256.insert(copies256.end(), block256.begin(), block256.end());

    const struct {
        const char* what;
        Bytes data;
        double maxRatio;  // compressed size / input size must stay below this
    } cases[] = {
        {"empty", {}, 0},
        {"one byte", {0x5A}, 0},
        {"long runs", Concat({Bytes(65536, 'A'), runs}), 0.05},
        {"repeat 8191 bytes back", Concat({block8k, block8k}), 0.6},
        {"repeat 8192 bytes back", Concat({block8k, {0x11}, block8k}), 1.2},
        {"256-byte copies", copies256, 0.1},
        {"text-like", MakeTextLikeData(100000, 5), 0.7},
        {"model-like", MakeModelLikeData(100000, 6), 0.7},
        {"repeats of every period from 1 to 20", Periodic(20), 0.3},
        {"1 MiB random", MakeRandomData(1 << 20, 13), 1.13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes img = PrsCompress(c.data);
        if (c.maxRatio > 0) {
            EXPECT_LT(static_cast<double>(img.size()), c.maxRatio * static_cast<double>(c.data.size()));
        }
        Bytes out;
        ASSERT_EQ(Expand(img, c.data.size(), &out), static_cast<int32_t>(c.data.size()));
        EXPECT_TRUE(out == c.data);
        if (!c.data.empty()) {
            EXPECT_EQ(Expand(img, c.data.size() - 1), -1);
        }
    }
}

TEST(PrsCompress, TextLikeDataShrinksByAtLeast30PercentUsingEveryCopyKind) {
    Bytes text = MakeTextLikeData(256 * 1024, 21);
    Bytes img = PrsCompress(text);
    EXPECT_LE(img.size() * 10, text.size() * 7);
    CopyKinds k = Classify(img);
    EXPECT_GT(k.literals, 0u);
    EXPECT_GT(k.shortCopies, 0u);
    EXPECT_GT(k.longThreeBit, 0u);
    EXPECT_GT(k.longExtraByte, 0u);
}

// The expansion rules walked one bit and one byte at a time, written apart from
// the expander: the output of a whole image, or -1 when it needs a byte past its
// end, refers back before the start or writes at or past the limit. The limit is
// the capacity, and in place also the image's offset in the area plus the read
// position after the step's own bytes.
int32_t ReferenceExpand(const Bytes& img, size_t cap, size_t imageOffset, Bytes* out) {
    out->clear();
    size_t ip = 0;
    int left = 0;
    unsigned ctrl = 0;
    bool truncated = false;
    auto byte = [&]() -> unsigned {
        if (ip >= img.size()) {
            truncated = true;
            return 0;
        }
        return img[ip++];
    };
    auto bit = [&]() -> unsigned {
        if (left == 0) {
            ctrl = byte();
            left = 8;
        }
        unsigned b = ctrl & 1;
        ctrl >>= 1;
        --left;
        return b;
    };
    auto room = [&](size_t n) { return out->size() + n <= std::min(cap, imageOffset + ip); };
    for (;;) {
        size_t length, distance;
        if (bit()) {
            unsigned v = byte();
            if (truncated || !room(1)) return -1;
            out->push_back(static_cast<uint8_t>(v));
            continue;
        }
        if (truncated) return -1;
        if (!bit()) {
            unsigned h = bit(), l = bit();
            length = 2 * h + l + 2;
            distance = 256 - byte();
        } else {
            unsigned low = byte(), high = byte();
            unsigned v = low + 256 * high;
            if (truncated) return -1;
            if (v == 0) return static_cast<int32_t>(out->size());
            distance = 8192 - (v >> 3);
            length = (low & 7) ? (low & 7) + 2 : byte() + 1;
        }
        if (truncated || distance > out->size() || !room(length)) return -1;
        for (size_t i = 0; i < length; ++i) out->push_back((*out)[out->size() - distance]);
    }
}

constexpr size_t kSeparate = SIZE_MAX / 2;

TEST(PrsDecompress, EveryAreaTooSmallForTheOutputIsRefused) {
    // Capacities from well below to just past the output size, so the refusal
    // happens both after long stretches of unchecked steps and at the last byte.
    const Bytes data = Concat({MakeTextLikeData(1500, 31), Periodic(6)});
    const Bytes img = PrsCompress(data);
    for (size_t cap = data.size() - 600; cap <= data.size() + 20; ++cap) {
        Bytes expected, out;
        const int32_t want = ReferenceExpand(img, cap, kSeparate, &expected);
        ASSERT_EQ(want, cap >= data.size() ? static_cast<int32_t>(data.size()) : -1) << "reference, cap " << cap;
        ASSERT_EQ(Expand(img, cap, &out), want) << "cap " << cap;
        if (want >= 0) {
            ASSERT_EQ(out, data);
        }
    }
}

TEST(PrsDecompress, CopiesBeforeTheStartAreRefusedInLongImages) {
    // Each image refers one byte (or more) before the output start, then ends
    // properly; the bytes after the end marker (never read) and a large area
    // let the expander take its unchecked steps.
    Bytes literals296;
    for (int i = 0; i < 37; ++i) {
        literals296.push_back(0xFF);
        literals296.insert(literals296.end(), 8, 'r');
    }
    const uint32_t v301 = (8192 - 301) << 3 | 1;  // long copy of 3 at -301
    const Bytes images[] = {
        // bits 1 (a), 0 0 1 1 (short copy of 5 at -2), 0 1 end
        {0x59, 'a', 0xFE, 0x00, 0x00},
        // bits 1 (a), 0 1 (long copy of 3 at -8192), 0 1 end
        {0x15, 'a', 0x01, 0x00, 0x00, 0x00},
        // bits 0 1 (long copy of 3 at -1 before any byte), 0 1 end
        {0x0A, 0xF9, 0xFF, 0x00, 0x00},
        // 296 literals, then bits 1 1 1 1 (four more), 0 1 (long copy at -301
        // after 300 bytes), 0 1 end
        Concat({literals296,
                {0xAF, 'r', 'r', 'r', 'r'},
                {static_cast<uint8_t>(v301 & 0xFF), static_cast<uint8_t>(v301 >> 8), 0x00, 0x00}}),
    };
    for (const Bytes& head : images) {
        const Bytes img = Concat({head, Bytes(64, 0xEE)});
        Bytes ignored;
        ASSERT_EQ(ReferenceExpand(img, 4096, kSeparate, &ignored), -1);
        EXPECT_EQ(Expand(img, 4096), -1) << "image of " << img.size() << " bytes";
    }
}

TEST(PrsDecompress, InPlaceExpansionAtEveryOffsetMatchesTheRules) {
    // An image placed at every offset of an area: the expansion succeeds with
    // the right bytes exactly when the output never reaches a byte not yet read.
    const Bytes data = Concat({MakeModelLikeData(2000, 9), Periodic(12), MakeRandomData(700, 4)});
    const Bytes img = PrsCompress(data);
    const size_t area = data.size() + img.size() + 64;
    size_t successes = 0;
    for (size_t offset = 0; offset + img.size() <= area; offset += 7) {
        Bytes expected, buf;
        const int32_t want = ReferenceExpand(img, area, offset, &expected);
        const int32_t got = ExpandInPlace(img, area, offset, &buf);
        ASSERT_EQ(got, want) << "offset " << offset;
        if (got >= 0) {
            ASSERT_EQ(got, static_cast<int32_t>(data.size()));
            ASSERT_TRUE(std::equal(data.begin(), data.end(), buf.begin())) << "offset " << offset;
            ++successes;
        }
    }
    // Both answers occur: low offsets are refused, high ones expand.
    EXPECT_GT(successes, 0u);
    EXPECT_LT(successes, (area - img.size()) / 7 + 1);
}

// Builds images item by item: a control byte is started where the next bit is
// needed, after the data bytes of the items before it, as the format fetches it.
struct ImageWriter {
    Bytes img;
    size_t control = 0;
    int used = 8;
    void Bit(unsigned b) {
        if (used == 8) {
            control = img.size();
            img.push_back(0);
            used = 0;
        }
        img[control] = static_cast<uint8_t>(img[control] | b << used++);
    }
    void Literal(uint8_t v) {
        Bit(1);
        img.push_back(v);
    }
    void ShortCopy(unsigned length, unsigned distance) {  // 2..5, 1..256
        Bit(0);
        Bit(0);
        Bit((length - 2) >> 1);
        Bit((length - 2) & 1);
        img.push_back(static_cast<uint8_t>(256 - distance));
    }
    void LongCopy(unsigned length, unsigned distance) {  // 3..9, 1..8192
        Bit(0);
        Bit(1);
        const unsigned v = (8192 - distance) << 3 | (length - 2);
        img.push_back(static_cast<uint8_t>(v));
        img.push_back(static_cast<uint8_t>(v >> 8));
    }
    void CountedCopy(unsigned length, unsigned distance) {  // 1..256 from the length byte, 1..8192
        Bit(0);
        Bit(1);
        const unsigned v = (8192 - distance) << 3;
        img.push_back(static_cast<uint8_t>(v));
        img.push_back(static_cast<uint8_t>(v >> 8));
        img.push_back(static_cast<uint8_t>(length - 1));
    }
    void End() {
        Bit(0);
        Bit(1);
        img.push_back(0);
        img.push_back(0);
    }
};

TEST(PrsDecompress, LiteralStretchesWithSparseCopiesMatchTheRules) {
    // Images like those of data that hardly compresses: long stretches of
    // literals with a short copy every few dozen bytes, so copies start at every
    // bit of a control byte (some reaching into the next one), at every length,
    // from every distance (below eight too); now and then a long copy. One image
    // in three has copies that may reach one byte before the start, and some end
    // right after a long stretch of literals. Each is expanded into an area of
    // its exact output size and into a larger one, with and without bytes after
    // its end marker, and must give what the rules give.
    uint32_t seed = 77;
    auto below = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    size_t refused = 0;
    for (int image = 0; image < 300; ++image) {
        SCOPED_TRACE(image);
        ImageWriter w;
        size_t written = 0;
        const bool mayRefuse = image % 3 == 0;
        const size_t items = 40 + below(1500);
        for (size_t i = 0; i < items; ++i) {
            const uint32_t pick = below(400);
            const size_t reach = written + (mayRefuse ? 1 : 0);
            if (pick < 12 && reach > 0) {
                const unsigned length = 2 + below(4);
                const unsigned distance = 1 + below(static_cast<uint32_t>(std::min<size_t>(reach, 256)));
                w.ShortCopy(length, distance);
                written += length;
            } else if (pick < 14 && reach > 0) {
                const unsigned length = 3 + below(7);
                const unsigned distance = 1 + below(static_cast<uint32_t>(std::min<size_t>(reach, 8192)));
                w.LongCopy(length, distance);
                written += length;
            } else {
                w.Literal(static_cast<uint8_t>(below(256)));
                ++written;
            }
        }
        w.End();
        Bytes expected;
        const int32_t want = ReferenceExpand(w.img, kSeparate, kSeparate, &expected);
        if (want < 0) ++refused;
        for (const size_t cap : {static_cast<size_t>(written), written + 300}) {
            for (const size_t after : {size_t(0), size_t(40)}) {
                const Bytes img = Concat({w.img, Bytes(after, 0xEE)});
                Bytes out;
                ASSERT_EQ(Expand(img, cap, &out), want) << "area " << cap << ", " << after << " bytes after";
                if (want >= 0) {
                    ASSERT_EQ(out, expected);
                }
            }
        }
    }
    // Both answers occur.
    EXPECT_GT(refused, 0u);
    EXPECT_LT(refused, 100u);
}

TEST(PrsDecompress, CopiesAmongLiteralsFromEveryBitOfAControlByte) {
    // After a first control byte of eight literals: k more literals, a short or
    // long copy (its bits starting at bit k of the next control byte, reaching
    // into the one after when they do not fit), literals to the end of that
    // byte, then more. The copy reaches back exactly to the output start
    // (expanded), or one byte further (refused), or from a distance below eight.
    for (const bool isLong : {false, true}) {
        for (unsigned k = 0; k < 8; ++k) {
            for (const unsigned extra : {0u, 1u}) {
                for (const unsigned distance : {8 + k + extra, 3u + extra}) {
                    SCOPED_TRACE(::testing::Message()
                                 << (isLong ? "long" : "short") << ", k " << k << ", distance " << distance);
                    ImageWriter w;
                    for (unsigned i = 0; i < 8 + k; ++i) w.Literal(static_cast<uint8_t>('a' + i));
                    unsigned after;
                    if (isLong) {
                        w.LongCopy(3 + k % 7, distance);
                        after = k <= 6 ? 6 - k : 7;
                    } else {
                        w.ShortCopy(2 + k % 4, distance);
                        after = k <= 4 ? 4 - k : 12 - k;
                    }
                    for (unsigned i = 0; i < after + 40; ++i) w.Literal(static_cast<uint8_t>(i * 7));
                    w.End();
                    const Bytes img = Concat({w.img, Bytes(40, 0xEE)});
                    Bytes expected, out;
                    const int32_t want = ReferenceExpand(img, 4096, kSeparate, &expected);
                    ASSERT_EQ(want >= 0, distance <= 8 + k) << "reference";
                    ASSERT_EQ(Expand(img, 4096, &out), want);
                    if (want >= 0) {
                        ASSERT_EQ(out, expected);
                    }
                }
            }
        }
    }
}

TEST(PrsDecompress, LongCopiesWithALengthByteMatchTheRules) {
    // A long copy whose length comes from its own byte, at lengths around the
    // short ones and around 32, from distances below eight, just above, below and
    // above the length (overlapping or not), exactly to the output start, and one
    // byte before it (refused). Literals come before (a run that stops at the
    // copy) and after it. Expanded into a large area and into one of exactly the
    // output size.
    for (const unsigned length : {1u, 2u, 9u, 10u, 24u, 31u, 32u, 33u, 40u, 256u}) {
        for (const unsigned distance : {1u, 7u, 8u, 9u, 16u, 31u, 32u, 33u, 45u, 46u}) {
            for (unsigned lead = 45; lead < 53; lead += 3) {
                SCOPED_TRACE(::testing::Message()
                             << "length " << length << ", distance " << distance << ", lead " << lead);
                ImageWriter w;
                for (unsigned i = 0; i < lead; ++i) w.Literal(static_cast<uint8_t>(i * 37 + 11));
                w.CountedCopy(length, distance);
                for (unsigned i = 0; i < 40; ++i) w.Literal(static_cast<uint8_t>(i * 13 + 5));
                w.End();
                const Bytes img = Concat({w.img, Bytes(40, 0xEE)});
                Bytes expected;
                const int32_t want = ReferenceExpand(img, kSeparate, kSeparate, &expected);
                ASSERT_EQ(want >= 0, distance <= lead) << "reference";
                const size_t exact = want >= 0 ? static_cast<size_t>(want) : lead + length + 40;
                for (const size_t cap : {size_t(4096), exact}) {
                    Bytes out;
                    ASSERT_EQ(Expand(img, cap, &out), want) << "area " << cap;
                    if (want >= 0) {
                        ASSERT_EQ(out, expected) << "area " << cap;
                    }
                }
            }
        }
    }
}

}  // namespace

TEST(PrsDecompress, RunsOfWholeLiteralBytesOfEveryLengthMatchTheRules) {
    // Runs of 1 to 13 whole control bytes of literals before a copy among
    // literals, the run placed after 0 to 3 literals of a first byte: the run
    // ends at every position in a group of four such bytes. Each image is
    // expanded into an area of its exact output size, and in place at offsets
    // from where the output would overrun the unread image to where it fits.
    for (unsigned run = 1; run <= 13; ++run) {
        for (unsigned lead = 0; lead < 4; ++lead) {
            SCOPED_TRACE(::testing::Message() << "run " << run << ", lead " << lead);
            ImageWriter w;
            size_t written = 0;
            for (unsigned i = 0; i < lead + 8 * run + (lead ? 8 - lead : 0); ++i) {
                w.Literal(static_cast<uint8_t>(i * 13 + run));
                ++written;
            }
            w.ShortCopy(3, 8);
            written += 3;
            for (unsigned i = 0; i < 60; ++i) {
                w.Literal(static_cast<uint8_t>(i * 5 + lead));
                ++written;
            }
            w.End();
            Bytes expected, out;
            ASSERT_EQ(ReferenceExpand(w.img, written, kSeparate, &expected), static_cast<int32_t>(written));
            ASSERT_EQ(Expand(w.img, written, &out), static_cast<int32_t>(written));
            ASSERT_EQ(out, expected);
            const size_t area = written + w.img.size() + 300;
            for (size_t offset = written - 40; offset + w.img.size() <= area; ++offset) {
                Bytes want, buf;
                const int32_t wanted = ReferenceExpand(w.img, area, offset, &want);
                const int32_t got = ExpandInPlace(w.img, area, offset, &buf);
                ASSERT_EQ(got, wanted) << "offset " << offset;
                if (got >= 0) {
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buf.begin())) << "offset " << offset;
                }
            }
        }
    }
}

TEST(PrsDecompress, RandomAndDamagedImagesMatchTheRules) {
    // Images of every kind the expander may meet, from fixed seeds: images of
    // mixed data at sizes around the block widths and loop margins, the same
    // images with a few bytes changed or cut short, images written token by token
    // with random lengths and distances (some reaching before the start, some
    // with no end marker), and plain random bytes. Each is expanded into areas of
    // its exact output size, one byte less, a little more and much more, and in
    // place at a few offsets; result and bytes must be those of the rules.
    uint32_t seed = 2024;
    auto below = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint32_t>((static_cast<uint64_t>(seed >> 4) * n) >> 28);
    };
    auto mixedData = [&](size_t size) {
        Bytes out;
        while (out.size() < size) {
            const size_t part = std::min<size_t>(size - out.size(), 1 + below(3000));
            const uint32_t s = below(1000);
            switch (below(4)) {
                case 0: out = Concat({out, MakeTextLikeData(part, s)}); break;
                case 1: out = Concat({out, MakeModelLikeData(part, s)}); break;
                case 2: out = Concat({out, MakeRandomData(part, s)}); break;
                default: {
                    const Bytes p = Periodic(1 + static_cast<int>(below(20)));
                    out.insert(out.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(std::min(part, p.size())));
                }
            }
        }
        return out;
    };
    std::vector<Bytes> images;
    const size_t sizes[] = {0,   1,   2,   5,    7,    8,    9,    15,   16,   17,   31,    32,    33,   35,  36,
                            37,  63,  64,  65,   71,   72,   73,   255,  256,  257,  279,   280,   281,  300, 511,
                            512, 513, 999, 1000, 4095, 4096, 4097, 8191, 8192, 8193, 20000, 40000, 70000};
    for (const size_t size : sizes) {
        const Bytes img = PrsCompress(mixedData(size));
        images.push_back(img);
        for (int damage = 0; damage < 3 && !img.empty(); ++damage) {
            Bytes bad = img;
            for (uint32_t n = 1 + below(4); n > 0; --n)
                bad[below(static_cast<uint32_t>(bad.size()))] = static_cast<uint8_t>(below(256));
            images.push_back(bad);
            images.push_back(Bytes(img.begin(), img.begin() + below(static_cast<uint32_t>(img.size()))));
        }
    }
    for (int image = 0; image < 150; ++image) {
        ImageWriter w;
        size_t written = 0;
        const size_t items = below(image % 10 == 0 ? 4000 : 300);
        for (size_t i = 0; i < items; ++i) {
            const size_t reach = written + (below(200) == 0 ? 1 + below(8) : 0);
            const uint32_t pick = below(10);
            if (pick < 4 || reach == 0) {
                for (uint32_t n = 1 + below(pick == 0 ? 40 : 4); n > 0; --n)
                    w.Literal(static_cast<uint8_t>(below(256)));
                continue;
            }
            const auto distance = [&](size_t most) {
                const uint32_t m = static_cast<uint32_t>(std::min(reach, most));
                return 1 + (below(3) == 0 ? below(std::min<uint32_t>(m, 16)) : below(m));
            };
            unsigned length;
            if (pick < 6) {
                length = 2 + below(4);
                w.ShortCopy(length, distance(256));
            } else if (pick < 8) {
                length = 3 + below(7);
                w.LongCopy(length, distance(8192));
            } else {
                length = 1 + below(below(2) ? 40 : 256);
                w.CountedCopy(length, distance(8192));
            }
            written += length;
        }
        if (image % 7 != 3) w.End();
        images.push_back(w.img);
    }
    for (int image = 0; image < 40; ++image) images.push_back(MakeRandomData(1 + below(600), below(100000)));

    size_t expanded = 0, refused = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const Bytes& img = images[i];
        SCOPED_TRACE(::testing::Message() << "image " << i << " of " << img.size() << " bytes");
        Bytes expected;
        const int32_t full = ReferenceExpand(img, kSeparate, kSeparate, &expected);
        full >= 0 ? ++expanded : ++refused;
        const size_t size = full >= 0 ? static_cast<size_t>(full) : 300 + below(3000);
        const size_t caps[] = {size, size ? size - 1 : 0, size + 1 + below(40), size + 300 + below(9000)};
        for (const size_t cap : caps) {
            Bytes want, got;
            const int32_t wanted = ReferenceExpand(img, cap, kSeparate, &want);
            ASSERT_EQ(Expand(img, cap, &got), wanted) << "area " << cap;
            if (wanted >= 0) {
                ASSERT_EQ(got, want) << "area " << cap;
            }
        }
        const size_t area = size + img.size() + 400;
        for (int n = 0; n < 3; ++n) {
            const size_t offset = n == 0 ? area - img.size() : below(static_cast<uint32_t>(area - img.size()));
            Bytes want, buf;
            const int32_t wanted = ReferenceExpand(img, area, offset, &want);
            ASSERT_EQ(ExpandInPlace(img, area, offset, &buf), wanted) << "in place at " << offset;
            if (wanted >= 0) {
                ASSERT_TRUE(std::equal(want.begin(), want.end(), buf.begin())) << "in place at " << offset;
            }
        }
    }
    // Both answers occur often.
    EXPECT_GT(expanded, 100u);
    EXPECT_GT(refused, 100u);
}
