// PRS expansion and the fixture builder's compressor.
#include <gtest/gtest.h>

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

struct VectorCase {
    const char* what;
    Bytes image;
    Bytes expected;
};

TEST(PrsDecompress, HandBuiltImagesGiveTheirStatedOutput) {
    const VectorCase cases[] = {
        {"end marker only", {0x02, 0x00, 0x00}, {}},
        {"literals then long copy of 3 at -4",
         {0xAF, 0x61, 0x62, 0x63, 0x64, 0xE1, 0xFF, 0x00, 0x00},
         Str("abcdabc")},
        {"literal then short copy of 5 at -1", {0x59, 0x78, 0xFF, 0x00, 0x00}, Str("xxxxxx")},
        // bits 1 (z), 0 1 (long, v = 0xFFF8: offset -1, n = 0, extra 0xFF: 256), 0 1 end
        {"long copy with extra length byte 0xFF", {0x15, 0x7A, 0xF8, 0xFF, 0xFF, 0x00, 0x00},
         Str(std::string(257, 'z'))},
        // eight literals use up the first control byte; the ninth bit comes from the
        // byte after the eighth literal
        {"ninth bit from the byte after the data",
         {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x02, 0x00, 0x00}, Str("abcdefgh")},
        // seven literals and the first flag bit; the second control byte is fetched
        // for the next flag bit, before the short copy's offset byte
        {"control byte fetched inside a short copy",
         {0x7F, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x16, 0xFF, 0x00, 0x00}, Str("abcdefgggggg")},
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

}  // namespace
