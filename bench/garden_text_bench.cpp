// The garden's message font and message decoding, beside plain copies timed
// in the same run:
//   BM_GardenTextLayout  a warning message laid out with the sample fonts on an
//                        off-screen device and freed again, from an empty glyph
//                        cache, so that every layout stores its glyphs and
//                        copies the whole 768 x 192 work area into the glyph
//                        texture. layout_us is one layout (its upload included),
//                        upload_us one upload on its own, copy_us a plain copy
//                        of the same 589,824 bytes; layouts_per_s, upload_MBps
//                        and copy_MBps follow from them.
//   BM_GardenMsgDecode   a 700-byte message of pairs and single bytes with mode
//                        switches decoded into codes (decode_MBps), beside a
//                        plain copy of its bytes (copy_MBps).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_message.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

constexpr size_t kWorkAreaBytes = size_t(kAL_FontImageWidth) * kAL_FontImageHeight * 4;

void WriteDataFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = std::filesystem::path("resource/gd_PC") / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool FontScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-garden-text-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        InstallAllocatorTable();
        WriteDataFile(fixture::kGardenKanjiFontFile, fixture::GardenKanjiFontFile());
        WriteDataFile(fixture::kGardenAsciiFontFile, fixture::GardenAsciiFontFile());
        WriteDataFile(fixture::kGardenAsciiEFontFile, fixture::GardenAsciiEFontFile());
        AL_MsgFontStart();
        AL_MsgFontColors[0] = 0xFFFFFFFFu;
        return AL_MsgFontTexture != nullptr && AL_MsgFontFiles[1].data != nullptr;
    }();
    return ready;
}

void BM_GardenTextLayout(benchmark::State& state) {
    if (!FontScene()) {
        state.SkipWithError("no off-screen device or fonts");
        return;
    }
    const std::string text = fixture::GardenWarnTexts(1, false)[fixture::kGardenMsgSaving];
    std::vector<uint8_t> source(kWorkAreaBytes), copy(kWorkAreaBytes);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7);
    SideTimer layout, upload, reference;
    for (auto _ : state) {
        AL_MsgText t{};
        // A cold cache: every glyph is stored and the work area uploaded.
        AL_MsgGlyphCacheClear();
        const auto l0 = SideTimer::Clock::now();
        AL_MsgFontLayoutText(text.c_str(), 0, &t, 368);
        layout.Add(l0, SideTimer::Clock::now());
        AL_MsgFontFreeText(&t);
        const auto u0 = SideTimer::Clock::now();
        vxUploadScratchImage();
        upload.Add(u0, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        std::memcpy(copy.data(), source.data(), kWorkAreaBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        reference.Add(c0, SideTimer::Clock::now());
    }
    SweepDeferredFree(1);
    const double runs = static_cast<double>(state.iterations());
    SetSideCounters(state, "upload_us", "copy_us", "upload_per_copy", upload, reference, runs, 1e6);
    state.counters["layout_us"] = layout.total / runs * 1e6;
    state.counters["layouts_per_s"] = layout.total > 0 ? runs / layout.total : 0.0;
    state.counters["upload_MBps"] = upload.total > 0 ? double(kWorkAreaBytes) * runs / upload.total / 1e6 : 0.0;
    state.counters["copy_MBps"] = reference.total > 0 ? double(kWorkAreaBytes) * runs / reference.total / 1e6 : 0.0;
}
BENCHMARK(BM_GardenTextLayout)->Unit(benchmark::kMicrosecond);

void BM_GardenMsgDecode(benchmark::State& state) {
    std::string message;
    while (message.size() < 700) {
        message += "\x0E\x82\xA0\x82\xA2\x88\x9F";
        message += "\x0F";
        message += "Garden ";
    }
    message.resize(700);
    uint16_t codes[kAL_MsgDecodeCapacity];
    std::vector<char> copy(message.size() + 1);
    SideTimer decode, reference;
    for (auto _ : state) {
        const auto d0 = SideTimer::Clock::now();
        benchmark::DoNotOptimize(AL_MsgDecode(codes, 0, message.c_str()));
        benchmark::ClobberMemory();
        decode.Add(d0, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        std::memcpy(copy.data(), message.c_str(), message.size() + 1);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        reference.Add(c0, SideTimer::Clock::now());
    }
    const double runs = static_cast<double>(state.iterations());
    SetSideCounters(state, "decode_us", "copy_us", "decode_per_copy", decode, reference, runs, 1e6);
    const double bytes = double(message.size()) * runs;
    state.counters["decode_MBps"] = decode.total > 0 ? bytes / decode.total / 1e6 : 0.0;
    state.counters["copy_MBps"] = reference.total > 0 ? bytes / reference.total / 1e6 : 0.0;
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_GardenMsgDecode);

}  // namespace
