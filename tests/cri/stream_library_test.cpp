// The stream library's file streams, loop-stream controllers and delegate threads.
#include <gtest/gtest.h>

#include "support/cri_reports.h"

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cri/adx/adxf.h"
#include "cri/adx/adxstm.h"
#include "cri/adx/dlg.h"
#include "cri/adx/lsc.h"
#include "cri/adx/sj.h"
#include "cri/adx/svm.h"
#include "cri/adx/adxm.h"
#include "support/temp_dir.h"
#include "tools/fixture/sound_writer.h"

namespace {

class StreamLibraryTest : public ::testing::Test {
protected:
    CriReports reports_;
    void SetUp() override {
        SJ_Init();
        SJRBF_Init();
        dir_ = MakeTempDir("stream_library");
    }
    void TearDown() override {
        SJRBF_Finish();
        SJ_Finish();
    }
    std::string WriteBytes(const char* name, size_t n, size_t skip_pattern = 0) {
        std::string path = dir_ + "/" + name;
        std::ofstream f(path, std::ios::binary);
        for (size_t i = 0; i < n; ++i) f.put(static_cast<char>((i + skip_pattern) * 31 % 251));
        return path;
    }
    std::string dir_;
};

TEST_F(StreamLibraryTest, SectorCountsRoundUp) {
    struct Case {
        int64_t bytes;
        int32_t sectors;
    } cases[] = {{0, 0}, {1, 1}, {2048, 1}, {4096, 2}, {4097, 3}};
    std::vector<uint8_t> ring(4096 + 64);
    SJ sj = SJRBF_Create(ring.data(), 4096, 64);
    ADXSTM stm = ADXSTM_Create(sj, 0);
    for (const Case& c : cases) {
        ADXSTM_SetFile(stm, "x", 0, 0, c.bytes);
        EXPECT_EQ(ADXSTM_GetNumSct(stm), c.sectors) << c.bytes;
    }
    ADXSTM_SetFile(stm, "x", 0, 0, 0);
    ADXSTM_Start(stm);
    EXPECT_EQ(ADXSTM_GetStat(stm), kAdxStmStatEnd);  // no sectors: ended at once
    ADXSTM_Destroy(stm);
    SJ_Destroy(sj);
}

TEST_F(StreamLibraryTest, AMissingFileGivesStatusFourAndSaysSo) {
    std::vector<uint8_t> ring(4096 + 64);
    SJ sj = SJRBF_Create(ring.data(), 4096, 64);
    ADXSTM stm = ADXSTM_Create(sj, 0);
    const std::string name = dir_ + "/missing.adx";
    ADXSTM_SetFile(stm, name.c_str(), 0, 0, 5000);
    EXPECT_EQ(ADXSTM_IsOpening(stm), 1);
    ADXSTM_Start(stm);
    ADXSTM_ExecServer();
    EXPECT_EQ(ADXSTM_GetStat(stm), kAdxStmStatError);
    EXPECT_EQ(ADXSTM_IsOpening(stm), 0);
    ASSERT_FALSE(reports_.texts.empty());
    EXPECT_EQ(reports_.texts.back(), "E02110501 adxstmf_stat_exec: can't open " + name);
    // A name longer than the report's buffer is cut, not overrun.
    const std::string longName = dir_ + "/" + std::string(600, 'n');
    ADXSTM_SetFile(stm, longName.c_str(), 0, 0, 10);
    ADXSTM_Start(stm);
    ADXSTM_ExecServer();
    EXPECT_EQ(reports_.texts.back().size(), 255u);
    EXPECT_EQ(reports_.texts.back().rfind("E02110501 adxstmf_stat_exec: can't open ", 0), 0u);
    ADXSTM_Destroy(stm);
    SJ_Destroy(sj);
}

TEST_F(StreamLibraryTest, AFileStreamsThroughTheJointFromItsStartSector) {
    const std::string path = WriteBytes("data.bin", 3 * 2048 + 100);
    std::vector<uint8_t> ring(1000 + 64);
    SJ sj = SJRBF_Create(ring.data(), 1000, 64);
    ADXSTM stm = ADXSTM_Create(sj, 0);
    ADXSTM_SetFile(stm, path.c_str(), 0, 1, 2 * 2048 + 100);  // from sector 1 to the end
    ADXSTM_Start(stm);
    std::vector<uint8_t> got;
    for (int pass = 0; pass < 100 && ADXSTM_GetStat(stm) != kAdxStmStatEnd; ++pass) {
        ADXSTM_ExecServer();
        SjChunk ck;
        for (SJ_GetChunk(sj, 1, kSjAll, &ck); ck.length > 0; SJ_GetChunk(sj, 1, kSjAll, &ck)) {
            got.insert(got.end(), ck.data, ck.data + ck.length);
            SJ_PutChunk(sj, 0, &ck);
        }
    }
    EXPECT_EQ(ADXSTM_GetStat(stm), kAdxStmStatEnd);
    ASSERT_EQ(got.size(), 2u * 2048 + 100);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<uint8_t>((i + 2048) * 31 % 251)) << i;
    ADXSTM_Destroy(stm);
    SJ_Destroy(sj);
}

TEST_F(StreamLibraryTest, TheLargestSectorCountReadsTheWholeFileAndEnds) {
    const std::string path = WriteBytes("whole.bin", 3 * 2048 + 100);
    std::vector<uint8_t> ring(1000 + 64);
    SJ sj = SJRBF_Create(ring.data(), 1000, 64);
    ADXSTM stm = ADXSTM_Create(sj, 0);
    ADXSTM_SetFile(stm, path.c_str(), 0, 0, int64_t{2147483647} * 2048);
    ADXSTM_Start(stm);
    size_t got = 0;
    for (int pass = 0; pass < 100 && ADXSTM_GetStat(stm) == kAdxStmStatReading; ++pass) {
        ADXSTM_ExecServer();
        SjChunk ck;
        for (SJ_GetChunk(sj, 1, kSjAll, &ck); ck.length > 0; SJ_GetChunk(sj, 1, kSjAll, &ck)) {
            got += static_cast<size_t>(ck.length);
            SJ_PutChunk(sj, 0, &ck);
        }
    }
    EXPECT_EQ(ADXSTM_GetStat(stm), kAdxStmStatEnd);
    EXPECT_EQ(got, 3u * 2048 + 100);
    EXPECT_TRUE(reports_.texts.empty());
    ADXSTM_Destroy(stm);
    SJ_Destroy(sj);
}

TEST_F(StreamLibraryTest, LoopStreamQueueHoldsSixteenAndNumbersWrap) {
    LSC_Init();
    std::vector<uint8_t> ring(4096 + 64);
    SJ sj = SJRBF_Create(ring.data(), 4096, 64);
    LSC lsc = LSC_Create(sj);
    ASSERT_NE(lsc, nullptr);
    LSC_Start(lsc);
    EXPECT_EQ(LSC_GetStat(lsc), kLscStatWait);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(LSC_EntryFname(lsc, "a.adx"), i);
    EXPECT_EQ(LSC_GetStat(lsc), kLscStatExec);
    EXPECT_EQ(LSC_GetNumStm(lsc), 16);
    EXPECT_EQ(LSC_EntryFname(lsc, "a.adx"), -1);
    EXPECT_EQ(LSC_EntryFile(lsc, "a.adx", 0, 0, 1), -1);
    LSC_Stop(lsc);
    EXPECT_EQ(LSC_GetStat(lsc), kLscStatStop);
    EXPECT_EQ(LSC_GetNumStm(lsc), 0);
    LSC_SetLastEntryNumberForTesting(lsc, 2147483646);
    EXPECT_EQ(LSC_EntryFname(lsc, "a.adx"), 2147483647);
    EXPECT_EQ(LSC_EntryFname(lsc, "a.adx"), 0);
    EXPECT_EQ(LSC_EntryFname(lsc, "a.adx"), 1);
    reports_.texts.clear();
    EXPECT_EQ(LSC_GetStat(nullptr), -1);
    EXPECT_EQ(LSC_EntryFname(nullptr, "a.adx"), -1);
    ASSERT_EQ(reports_.texts.size(), 2u);
    for (const std::string& text : reports_.texts)
        EXPECT_NE(text.find("Invalid parameter lsc=NULL"), std::string::npos);
    LSC_SetMinVal(lsc, 5000);  // more than the joint holds
    EXPECT_NE(reports_.texts.back().find("E2005012820: Invalid parameter min_val=5000"), std::string::npos);
    LSC_Destroy(lsc);
    LSC_Finish();
    SJ_Destroy(sj);
}

TEST_F(StreamLibraryTest, LoopStreamReadsItsEntriesOneAfterAnother) {
    LSC_Init();
    const std::string a = WriteBytes("a.bin", 300, 0), b = WriteBytes("b.bin", 200, 7);
    std::vector<uint8_t> ring(4096 + 64);
    SJ sj = SJRBF_Create(ring.data(), 4096, 64);
    ADXSTM stm = ADXSTM_Create(sj, 0);
    LSC lsc = LSC_Create(sj);
    LSC_SetStm(lsc, stm);
    LSC_EntryFname(lsc, a.c_str());
    LSC_EntryFname(lsc, b.c_str());
    LSC_Start(lsc);
    for (int i = 0; i < 10; ++i) {
        LSC_ExecServer();
        ADXSTM_ExecServer();
    }
    EXPECT_EQ(LSC_GetNumStm(lsc), 0);
    EXPECT_EQ(LSC_GetStat(lsc), kLscStatWait);
    ASSERT_EQ(SJ_GetNumData(sj, 1), 500);
    SjChunk ck;
    SJ_GetChunk(sj, 1, kSjAll, &ck);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(ck.data[i], static_cast<uint8_t>(i * 31 % 251)) << i;
    for (int i = 0; i < 200; ++i) ASSERT_EQ(ck.data[300 + i], static_cast<uint8_t>((i + 7) * 31 % 251)) << i;
    LSC_Destroy(lsc);
    LSC_Finish();
    ADXSTM_Destroy(stm);
    SJ_Destroy(sj);
}

std::atomic<bool> g_release{false};
std::atomic<int> g_runs{0};
void BlockingJob(void*) {
    while (!g_release.load()) std::this_thread::yield();
    ++g_runs;
}

TEST_F(StreamLibraryTest, DelegatesRunOneJobAtATime) {
    DLG_Init();
    alignas(8) uint8_t small[kDlgWorkSize - 1];
    EXPECT_EQ(DLG_Create(small, sizeof small), nullptr);
    EXPECT_EQ(reports_.texts.back(), "Work area size is too short.");
    alignas(8) uint8_t work[kDlgWorkSize];
    DLG dlg = DLG_Create(work, sizeof work);
    ASSERT_NE(dlg, nullptr);
    g_release = false;
    g_runs = 0;
    EXPECT_EQ(DLG_Execute(dlg, BlockingJob, nullptr), 1);
    EXPECT_EQ(DLG_Execute(dlg, BlockingJob, nullptr), -1);  // still pending
    g_release = true;
    DLG_Complete(dlg, 1);
    EXPECT_EQ(DLG_IsPending(dlg), 0);
    EXPECT_EQ(g_runs.load(), 1);
    DLG_SetLastRequestForTesting(dlg, kDlgMaxRequest - 1);
    EXPECT_EQ(DLG_Execute(dlg, BlockingJob, nullptr), kDlgMaxRequest);
    DLG_Complete(dlg, kDlgMaxRequest);
    EXPECT_EQ(DLG_Execute(dlg, BlockingJob, nullptr), 1);
    DLG_Destroy(dlg);
    EXPECT_EQ(g_runs.load(), 3);
    DLG_Finish();
}

TEST_F(StreamLibraryTest, ArchiveMembersGiveTheirFileAndSectorRange) {
    const std::vector<uint8_t> archive = fixture::MakeVoiceArchive(
        {std::vector<uint8_t>(100, 1), std::vector<uint8_t>(5000, 2), std::vector<uint8_t>(7, 3)});
    struct File {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"good.afs", archive},
        {"short.afs", std::vector<uint8_t>(archive.begin(), archive.begin() + 2048 * 5)},  // member 2 past the end
        {"table.afs", {'A', 'F', 'S', 0, 0xFF, 0xFF, 0, 0}},                               // count past the file
        {"other.afs", {'P', 'K', 0, 0, 0, 0, 0, 0}}};
    for (const File& f : files) {
        std::ofstream(dir_ + "/" + f.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    }
    char name[kAdxfNameSize];
    int32_t start = -1, sectors = -1, size = -1;
    EXPECT_EQ(ADXF_GetFnameRange(1, 0, name, &start, &sectors, &size), kAdxfErrNotLoaded);
    const std::string good = dir_ + "/good.afs";
    ASSERT_EQ(ADXF_LoadPartition(1, good.c_str()), kAdxfErrOk);
    EXPECT_EQ(ADXF_GetPtStat(1), kAdxfStatLoaded);
    EXPECT_EQ(ADXF_GetNumFiles(1), 3);
    // Table in sector 0; members at sectors 1, 2 (5,000 bytes: 3 sectors) and 5.
    struct Case {
        int32_t member, start, sectors, size;
    } cases[] = {{0, 1, 1, 100}, {1, 2, 3, 5000}, {2, 5, 1, 7}};
    for (const Case& c : cases) {
        ASSERT_EQ(ADXF_GetFnameRange(1, c.member, name, &start, &sectors, &size), kAdxfErrOk) << c.member;
        EXPECT_EQ(std::string(name), good);
        EXPECT_EQ(start, c.start) << c.member;
        EXPECT_EQ(sectors, c.sectors) << c.member;
        EXPECT_EQ(size, c.size) << c.member;
    }
    EXPECT_EQ(ADXF_GetFnameRange(1, 3, name, &start, &sectors, &size), kAdxfErrMember);
    EXPECT_EQ(ADXF_GetFnameRange(1, -1, name, &start, &sectors, &size), kAdxfErrMember);
    ASSERT_EQ(ADXF_LoadPartition(1, (dir_ + "/short.afs").c_str()), kAdxfErrOk);
    EXPECT_EQ(ADXF_GetFnameRange(1, 1, name, &start, &sectors, &size), kAdxfErrOk);
    EXPECT_EQ(ADXF_GetFnameRange(1, 2, name, &start, &sectors, &size), kAdxfErrMember);
    for (const char* bad : {"table.afs", "other.afs", "missing.afs"}) {
        EXPECT_NE(ADXF_LoadPartition(1, (dir_ + "/" + bad).c_str()), kAdxfErrOk) << bad;
        EXPECT_EQ(ADXF_GetPtStat(1), kAdxfStatError) << bad;
        EXPECT_EQ(ADXF_GetNumFiles(1), 0) << bad;
    }
    ADXF_ResetPartition(1);
}

int g_streamLibraryCalls[kSvmKinds];
int32_t CountCall(void* user) {
    ++g_streamLibraryCalls[reinterpret_cast<intptr_t>(user)];
    return 0;
}

TEST_F(StreamLibraryTest, ExecServersRunsEveryListUnthreadedAndTheMainListThreaded) {
    // Unthreaded: every kind's list on the caller.
    StartSoundFramework(nullptr, false, SoundOutput::None);
    std::fill(std::begin(g_streamLibraryCalls), std::end(g_streamLibraryCalls), 0);
    int32_t ids[3];
    const int32_t kinds[3] = {kSvmKindVsync, kSvmKindMain, kSvmKindIdle};
    for (int i = 0; i < 3; ++i)
        ids[i] = SVM_SetCbSvr(kinds[i], CountCall, reinterpret_cast<void*>(intptr_t{kinds[i]}), "t");
    ExecServers();
    for (int32_t kind : kinds) EXPECT_EQ(g_streamLibraryCalls[kind], 1) << kind;
    for (int i = 0; i < 3; ++i) SVM_DelCbSvr(kinds[i], ids[i]);
    StopSoundFramework();
    EXPECT_EQ(ADXM_GetFrameworkInfo().vsync_priority, 2);
    EXPECT_EQ(ADXM_GetFrameworkInfo().fs_priority, 1);
    EXPECT_EQ(ADXM_GetFrameworkInfo().idle_priority, -15);
    // Threaded: the caller runs only the main list.
    StartSoundFramework(nullptr, true, SoundOutput::None);
    SVM_Init();
    std::fill(std::begin(g_streamLibraryCalls), std::end(g_streamLibraryCalls), 0);
    int32_t main = SVM_SetCbSvr(kSvmKindMain, CountCall, reinterpret_cast<void*>(intptr_t{kSvmKindMain}), "main");
    ExecServers();
    ExecServers();
    EXPECT_EQ(g_streamLibraryCalls[kSvmKindMain], 2);
    SVM_DelCbSvr(kSvmKindMain, main);
    SVM_Finish();
    StopSoundFramework();
}

TEST_F(StreamLibraryTest, ServerManagerFlagsAndReports) {
    SVM_Init();
    int32_t flag = 0;
    EXPECT_EQ(SVM_TestAndSet(&flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(SVM_TestAndSet(&flag), 0);
    SVM_DelCbSvr(kSvmKindMain, 99);
    EXPECT_EQ(reports_.texts.back(), "1051002:SVM_DelCbSvr:illegal id");
    SVM_ReportError(std::string(400, 'x').c_str());
    EXPECT_EQ(reports_.texts.back(), std::string(255, 'x'));
    SVM_Finish();
}

}  // namespace
