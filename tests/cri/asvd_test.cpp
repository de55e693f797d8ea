// The video decoder registry: its work-area checks, lookups by name with their
// messages, and the forwarding of every call to a recording module registered here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cri/sofdec/asvd.h"

namespace {

// The registry's work (a count, three pointers, the 256-byte message) and a
// handle's header (four pointers, twelve words): 272 and 64 bytes with 4-byte pointers.
constexpr int32_t kWork = sizeof(void*) == 4 ? 272 : 288;
constexpr int32_t kAsvdHeader = sizeof(void*) == 4 ? 64 : 80;

std::vector<std::string> g_asvdMessages;
void AsvdOnError(void*, const char* message) { g_asvdMessages.emplace_back(message); }

// A recording module.
std::vector<std::string> g_asvdCalls;
int32_t g_asvdDecoder = 0;
const int32_t kFormats[] = {4, 5};
void Formats(const char*, const int32_t** list, int32_t* count) {
    *list = kFormats;
    *count = 2;
}
void AsvdExec(void*) { g_asvdCalls.push_back("exec"); }
int32_t AsvdWorkSize(const AsvdCreateParam*) { return 1000; }
void* AsvdCreate(const AsvdCreateParam*, void* work, int32_t size) {
    g_asvdCalls.push_back("create " + std::to_string(size));
    return work != nullptr ? &g_asvdDecoder : nullptr;
}
void AsvdDestroy(void*) { g_asvdCalls.push_back("destroy"); }
int32_t AsvdStart(void*, void*) { return 0; }
int32_t AsvdStop(void*, int32_t) { return 0; }
int32_t AsvdStat(void*) { return 1; }
int32_t Put(void*, const uint8_t*, int32_t n) { return n / 2; }
int32_t Term(void*) { return 0; }
int32_t AsvdGetPicture(void*, int32_t* picture) {
    picture[0] = 7;
    return 1;
}
int32_t Release(void*, int32_t id) { return id == 99 ? -1 : 0; }
int32_t AsvdPending(void*) { return 3; }

const AsvdFn* RecordingSetup() {
    static AsvdFn table[24] = {};
    table[kAsvdFormats] = reinterpret_cast<AsvdFn>(Formats);
    table[kAsvdExec] = reinterpret_cast<AsvdFn>(AsvdExec);
    table[kAsvdWorkSize] = reinterpret_cast<AsvdFn>(AsvdWorkSize);
    table[kAsvdCreate] = reinterpret_cast<AsvdFn>(AsvdCreate);
    table[kAsvdDestroy] = reinterpret_cast<AsvdFn>(AsvdDestroy);
    table[kAsvdStart] = reinterpret_cast<AsvdFn>(AsvdStart);
    table[kAsvdStop] = reinterpret_cast<AsvdFn>(AsvdStop);
    table[kAsvdStat] = reinterpret_cast<AsvdFn>(AsvdStat);
    table[kAsvdPutData] = reinterpret_cast<AsvdFn>(Put);
    table[kAsvdTermSupply] = reinterpret_cast<AsvdFn>(Term);
    table[kAsvdGetPicture] = reinterpret_cast<AsvdFn>(AsvdGetPicture);
    table[kAsvdRelPicture] = reinterpret_cast<AsvdFn>(Release);
    table[kAsvdNumPending] = reinterpret_cast<AsvdFn>(AsvdPending);
    return table;
}

class AsvdTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_asvdMessages.clear();
        g_asvdCalls.clear();
        asvd_SetErrFn(AsvdOnError, nullptr);
    }
    void TearDown() override { asvd_SetErrFn(nullptr, nullptr); }
    alignas(8) uint8_t work_[kWork] = {};
};

TEST_F(AsvdTest, WorkAreaChecks) {
    EXPECT_EQ(ASVD_Init(0, work_, kWork - 1), -1);
    EXPECT_EQ(ASVD_Init(0, work_, kWork + 1), -1);
    EXPECT_EQ(ASVD_Init(0, nullptr, kWork), -1);
    EXPECT_EQ(g_asvdMessages, (std::vector<std::string>{"ASVD: wrong work size.", "ASVD: wrong work size.",
                                                        "ASVD: work buffer given by 0."}));
    // Two starts need two finishes; the static area serves a call without work.
    ASSERT_EQ(ASVD_Init(0, nullptr, 0), 0);
    ASSERT_EQ(ASVD_Init(0, work_, 1), 0);  // only counted
    ASVD_Finish();
    g_asvdMessages.clear();
    ASVD_SetDefaultModule("H264DXVA");
    EXPECT_EQ(g_asvdMessages, std::vector<std::string>{"ASVD: Module \"H264DXVA\" is not registered."});
    ASVD_Finish();
    EXPECT_EQ(ASVD_Init(0, work_, kWork - 1), -1);  // the first call again
}

TEST_F(AsvdTest, NothingRegistered) {
    ASSERT_EQ(ASVD_Init(0, work_, kWork), 0);
    ASVD_SetDefaultModule("H264DXVA");
    EXPECT_EQ(asvd_GetDefaultModule(), nullptr);
    AsvdCreateParam p{};
    uint8_t work[256] = {};
    EXPECT_EQ(ASVD_Create(&p, work, sizeof work), nullptr);
    EXPECT_EQ(ASVD_CalcWorkSize(&p), 0);
    ASVD_Destroy(reinterpret_cast<AsvdHandle*>(work));
    EXPECT_EQ(g_asvdMessages, (std::vector<std::string>{
                                  "ASVD: Module \"H264DXVA\" is not registered.", "ASVD: Default module name unset.",
                                  "ASVD: Default module name unset.", "ASVD: No handle created."}));
    const int32_t* list = kFormats;
    int32_t count = 9;
    ASVD_GetModuleFormats("H264DXVA", &list, &count);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    ASVD_Finish();
}

TEST_F(AsvdTest, ARegisteredModuleGetsEveryCall) {
    ASSERT_EQ(ASVD_Init(0, work_, kWork), 0);
    const AsvdModule modules[] = {{nullptr, nullptr, {}}, {"", nullptr, {}}, {"REC", RecordingSetup, {}}};
    asvd_SetModules(modules, 3);
    ASVD_SetDefaultModule("REC");
    EXPECT_EQ(asvd_GetDefaultModule(), &modules[2]);
    AsvdCreateParam p{};
    p.user = 0;
    EXPECT_EQ(ASVD_CalcWorkSize(&p), 1000 + kAsvdHeader);  // the module's size and the handle's header
    std::vector<uint8_t> work(1000 + kAsvdHeader);
    AsvdHandle* h = ASVD_Create(&p, work.data(), 1000 + kAsvdHeader);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g_asvdCalls, std::vector<std::string>{"create 1000"});
    EXPECT_EQ(h->null_user, 1);
    EXPECT_EQ(asvd_GetHandleList(), h);
    const int32_t* list = nullptr;
    int32_t count = 0;
    ASVD_GetModuleFormats("REC", &list, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ASVD_PutData(h, nullptr, 10), 5);
    EXPECT_EQ(ASVD_GetStat(h), 1);
    int32_t picture[32] = {};
    EXPECT_EQ(ASVD_GetPicture(h, picture), 1);
    EXPECT_EQ(picture[31], 0);
    EXPECT_EQ(ASVD_GetPicture(h, picture), 1);
    EXPECT_EQ(picture[31], 1);
    EXPECT_EQ(ASVD_RelPicture(h, 1), 0);
    EXPECT_EQ(ASVD_RelPicture(h, 99), -1);
    EXPECT_EQ(h->released, 1);
    EXPECT_EQ(ASVD_TermSupply(h), 0);
    EXPECT_EQ(h->state, 1);
    EXPECT_EQ(ASVD_Stop(h, 0), 0);
    EXPECT_EQ(h->state, 0);
    EXPECT_EQ(ASVD_Start(h, nullptr), 0);
    EXPECT_EQ(h->obtained, 0);
    EXPECT_EQ(ASVD_GetNumPending(h), 3);
    ASVD_ExecServer(h);
    ASVD_Destroy(h);
    EXPECT_EQ(asvd_GetHandleList(), nullptr);
    EXPECT_EQ(g_asvdCalls.back(), "destroy");
    EXPECT_EQ(h->null_user, 1);
    EXPECT_TRUE(g_asvdMessages.empty());
    // A destroyed handle's table is gone.
    EXPECT_EQ(ASVD_GetStat(h), 3);
    EXPECT_EQ(ASVD_Start(h, nullptr), -1);
    EXPECT_EQ(g_asvdMessages,
              (std::vector<std::string>{"ASVD: Function table is broken.", "ASVD: Function table is broken."}));
    ASVD_Finish();
}

}  // namespace
