// The video transfer over the decoder registry, with a recording module: the
// input goes to the module in whole chunks (a short last chunk as a padded word),
// its pictures come out in decoding order with their types and times, frames are
// released by identifier and their pictures given back, and the errors.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cri/sofdec/asvd.h"
#include "cri/sofdec/sfasvd.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"
#include "port/byte_order.h"

namespace {

std::vector<int32_t> g_sfasvdErrors;
void SfasvdOnError(void*, int32_t code) { g_sfasvdErrors.push_back(code); }

// The module: every 8 input bytes {'P', type, luma, has_time, time (4 bytes, little
// endian)} make one 16 x 16 picture. It takes whole pictures, at most 2 a call.
struct Module {
    std::vector<uint8_t> input;
    size_t parsed = 0;
    bool ended = false;
    bool fail = false;
    std::deque<AsvdPicture> ready;
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int32_t> released;
    AsvdStartParam start{-1, -1, -1};
    int32_t puts = 0;
} g_module;
int32_t g_sfasvdDecoder = 0;

int32_t SfasvdWorkSize(const AsvdCreateParam*) { return 256; }
void* SfasvdCreate(const AsvdCreateParam*, void*, int32_t size) { return size == 256 ? &g_sfasvdDecoder : nullptr; }
void SfasvdDestroy(void*) {}
int32_t SfasvdStart(void*, void* p) {
    g_module.start = *static_cast<const AsvdStartParam*>(p);
    return 0;
}
int32_t SfasvdStop(void*, int32_t) { return 0; }
void SfasvdExec(void*) {
    Module& m = g_module;
    while (m.input.size() - m.parsed >= 8) {
        const uint8_t* b = m.input.data() + m.parsed;
        m.parsed += 8;
        if (b[0] != 'P') continue;
        m.planes.emplace_back(16 * 16 + 2 * 8 * 8, 0);
        std::vector<uint8_t>& plane = m.planes.back();
        std::memset(plane.data(), b[2], 256);
        AsvdPicture p{};
        p.id = 500 + static_cast<int32_t>(m.planes.size());
        p.width = p.height = 16;
        p.type = b[1];
        p.has_time = b[3];
        p.time = byte_order::ReadLeS32(b + 4);
        p.y = plane.data();
        p.cb = plane.data() + 256;
        p.cr = plane.data() + 320;
        p.pitch_y = 16;
        p.pitch_c = 8;
        m.ready.push_back(p);
    }
}
int32_t SfasvdStat(void*) {
    const Module& m = g_module;
    if (m.fail) return 3;
    return m.ended && m.input.size() - m.parsed < 8 && m.ready.empty() ? 2 : 1;
}
int32_t PutData(void*, const uint8_t* bytes, int32_t length) {
    ++g_module.puts;
    const int32_t n = length >= 8 ? std::min(length / 8 * 8, 16) : length;  // whole pictures while it can
    g_module.input.insert(g_module.input.end(), bytes, bytes + n);
    return n;
}
int32_t TermSupply(void*) {
    g_module.ended = true;
    return 0;
}
int32_t SfasvdGetPicture(void*, int32_t* record) {
    if (g_module.ready.empty()) return 0;
    std::memcpy(record, &g_module.ready.front(), sizeof(AsvdPicture));
    g_module.ready.pop_front();
    return 1;
}
int32_t RelPicture(void*, int32_t id) {
    g_module.released.push_back(id);
    return 0;
}
int32_t SfasvdPending(void*) { return static_cast<int32_t>(g_module.ready.size()); }

const AsvdFn* Setup() {
    static AsvdFn table[24] = {};
    table[kAsvdExec] = reinterpret_cast<AsvdFn>(SfasvdExec);
    table[kAsvdWorkSize] = reinterpret_cast<AsvdFn>(SfasvdWorkSize);
    table[kAsvdCreate] = reinterpret_cast<AsvdFn>(SfasvdCreate);
    table[kAsvdDestroy] = reinterpret_cast<AsvdFn>(SfasvdDestroy);
    table[kAsvdStart] = reinterpret_cast<AsvdFn>(SfasvdStart);
    table[kAsvdStop] = reinterpret_cast<AsvdFn>(SfasvdStop);
    table[kAsvdStat] = reinterpret_cast<AsvdFn>(SfasvdStat);
    table[kAsvdPutData] = reinterpret_cast<AsvdFn>(PutData);
    table[kAsvdTermSupply] = reinterpret_cast<AsvdFn>(TermSupply);
    table[kAsvdGetPicture] = reinterpret_cast<AsvdFn>(SfasvdGetPicture);
    table[kAsvdRelPicture] = reinterpret_cast<AsvdFn>(RelPicture);
    table[kAsvdNumPending] = reinterpret_cast<AsvdFn>(SfasvdPending);
    return table;
}
const AsvdModule kModules[] = {{"TESTDEC", Setup, {0, 0}}};

std::vector<uint8_t> SfasvdPicture(uint8_t type, uint8_t luma, bool has_time, int32_t time) {
    return {'P',
            type,
            luma,
            static_cast<uint8_t>(has_time ? 1 : 0),
            static_cast<uint8_t>(time),
            static_cast<uint8_t>(time >> 8),
            static_cast<uint8_t>(time >> 16),
            static_cast<uint8_t>(time >> 24)};
}

class SfasvdTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sfasvdErrors.clear();
        g_module = Module{};
        list_[0] = SFASVD_Table();
        ASSERT_EQ(SFD_Init(&param_), 0);
        asvd_SetModules(kModules, 1);
        ASVD_SetDefaultModule("TESTDEC");
        SFD_SetErrFn(nullptr, SfasvdOnError, nullptr);
        SFD_SetCond(nullptr, 15, 0);  // no clock: every frame is due at once
        ASSERT_EQ(SFD_SetFrmInfStaging(staging_.data(), static_cast<int32_t>(staging_.size()), 4), 0);
    }
    void TearDown() override {
        SFD_Finish();
        asvd_SetModules(nullptr, 0);
    }

    SFD Make() {
        rows_[0] = sfd_InputTable();
        rows_[2] = SFASVD_Table();
        rows_[6] = sfd_VideoOutTable();
        const int32_t pool = SFASVD_PoolSize(6);
        memory_.assign(static_cast<size_t>(4096 + 2048 + pool + 256), 0);
        SfdCreateRecord r{};
        r.tables = rows_;
        r.buffer = memory_.data();
        r.sizes[1] = 4096 + 2048;
        r.sizes[3] = pool;
        r.work = work_.data();
        r.work_size = 8336;
        r.asvd_work = asvd_work_.data();
        SFD h = SFD_Create(&r);
        if (h != nullptr) SFD_SetErrFn(h, SfasvdOnError, nullptr);
        return h;
    }
    static void Put(SFD h, const std::vector<uint8_t>& bytes) {
        SjChunk c[2];
        sfd_GetWriteArea(h, 1, c);
        size_t done = 0;
        for (const SjChunk& k : c) {
            const size_t n = std::min(bytes.size() - done, static_cast<size_t>(std::max(k.length, 0)));
            if (n > 0) std::memcpy(k.data, bytes.data() + done, n);
            done += n;
        }
        ASSERT_EQ(done, bytes.size());
        sfd_Commit(h, 1, static_cast<int32_t>(done));
    }
    static void Step(SFD h, int n = 1) {
        for (int i = 0; i < n; ++i) {
            h->progress = 1;
            SFD_ExecOne(h);
        }
    }

    const SfdTransferTable* list_[2] = {};
    SfdInitParam param_{list_, 60000};
    const SfdTransferTable* rows_[kSfdRows] = {};
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> work_ = std::vector<uint8_t>(8336);
    std::vector<uint8_t> asvd_work_ = std::vector<uint8_t>(256 + 64);
    std::vector<uint8_t> staging_ = std::vector<uint8_t>(2600);
};

TEST_F(SfasvdTest, PicturesComeOutInDecodingOrderAndGoBackByIdentifier) {
    for (int32_t cond78 : {0, 1}) {
        g_module = Module{};
        SFD h = Make();
        ASSERT_NE(h, nullptr);
        SFD_SetCond(h, 78, cond78);
        // Five pictures, a type outside 1 to 3, two time stamps, and 2 stray bytes.
        std::vector<uint8_t> stream;
        for (const auto& p :
             {SfasvdPicture(1, 10, false, 0), SfasvdPicture(3, 20, true, 9000), SfasvdPicture(7, 30, false, 0),
              SfasvdPicture(2, 40, true, 45000), SfasvdPicture(0, 50, false, 0)}) {
            stream.insert(stream.end(), p.begin(), p.end());
        }
        stream.push_back(0xAB);
        stream.push_back(0xCD);
        Put(h, stream);
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<int> levels, types, ids;
        std::vector<std::pair<int32_t, int32_t>> times;
        for (int tick = 0; tick < 40 && h->state != 6; ++tick) {
            Step(h);
            for (int guard = 0; guard < 10; ++guard) {
                SfdFrameRecord* f = nullptr;
                int32_t id = -1;
                SFD_GetIdFrm(h, &f, &id);
                if (f == nullptr) break;
                levels.push_back(f->planes.y[17]);
                types.push_back(f->type);
                times.emplace_back(f->time, f->unit);
                ids.push_back(id);
                EXPECT_EQ(SFD_RelIdFrm(h, id), 0);
            }
        }
        EXPECT_EQ(levels, (std::vector<int>{10, 20, 30, 40, 50})) << cond78;
        EXPECT_EQ(types, (std::vector<int>{1, 3, 1, 2, 1})) << cond78;
        // A time stamp in 90 kHz units, else the picture's number at 30 a second.
        EXPECT_EQ(times,
                  (std::vector<std::pair<int32_t, int32_t>>{{0, 30}, {9000, 90000}, {2, 30}, {45000, 90000}, {4, 30}}))
            << cond78;
        EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4})) << cond78;
        EXPECT_EQ(g_module.released, (std::vector<int32_t>{501, 502, 503, 504, 505})) << cond78;
        // Every byte reached the module once; the 2 stray bytes as a zero-padded word.
        std::vector<uint8_t> fed = stream;
        fed.push_back(0);
        fed.push_back(0);
        EXPECT_EQ(g_module.input, fed) << cond78;
        EXPECT_TRUE(g_module.ended) << cond78;
        EXPECT_EQ(g_module.start.zero, 0);
        EXPECT_EQ(g_module.start.mode, cond78 != 0 ? 2 : 1);
        EXPECT_EQ(h->state, 6) << cond78;
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfasvdErrors.empty());
}

TEST_F(SfasvdTest, Errors) {
    enum Kind { kByRecord, kUnknownId, kModuleError, kSlot9, kNoModule };
    struct Case {
        Kind kind;
        uint32_t code;
    };
    const Case cases[] = {
        {kByRecord, 0xFF000F1E}, {kUnknownId, 0xFF000F1F}, {kModuleError, 0xFF000F55},
        {kSlot9, 0xFF000F54},    {kNoModule, 0xFF000F53},
    };
    for (const Case& c : cases) {
        g_sfasvdErrors.clear();
        g_module = Module{};
        if (c.kind == kNoModule) asvd_SetModules(nullptr, 0);
        SFD h = Make();
        if (c.kind == kNoModule) {
            EXPECT_EQ(h, nullptr);
            // The refusal stays in the slot of the handle that was being made, at
            // the work area's first 32-byte boundary.
            const uintptr_t at = (reinterpret_cast<uintptr_t>(work_.data()) + 31) & ~uintptr_t{31};
            EXPECT_EQ(SFLIB_GetFirstErr(reinterpret_cast<SFD>(at)), static_cast<int32_t>(c.code));
            asvd_SetModules(kModules, 1);
            ASVD_SetDefaultModule("TESTDEC");
            continue;
        }
        ASSERT_NE(h, nullptr);
        std::vector<uint8_t> stream = SfasvdPicture(1, 10, false, 0);
        Put(h, stream);
        SFD_TermSupply(h);
        SFD_Start(h);
        if (c.kind == kModuleError) g_module.fail = true;
        Step(h, 4);
        int32_t result = 0;
        if (c.kind == kByRecord || c.kind == kUnknownId) {
            SfdFrameRecord* f = nullptr;
            if (c.kind == kByRecord) {
                SFD_GetFrm(h, &f);
                ASSERT_NE(f, nullptr);
                result = SFD_RelFrm(h, f);
            } else {
                int32_t id = -1;
                SFD_GetIdFrm(h, &f, &id);
                ASSERT_NE(f, nullptr);
                result = SFD_RelIdFrm(h, id + 1);
            }
            EXPECT_EQ(result, static_cast<int32_t>(c.code)) << c.kind;
        } else if (c.kind == kSlot9) {
            EXPECT_EQ(SFASVD_Table()->slot[kSfdSlotGetWrite](h, 0, 0), static_cast<int32_t>(c.code));
        }
        EXPECT_EQ(g_sfasvdErrors, std::vector<int32_t>{static_cast<int32_t>(c.code)}) << c.kind;
        EXPECT_LT(h->state, 0) << c.kind;
        SFD_Destroy(h);
    }
}

}  // namespace
