// Member lookup in a 2,000-member pak: by key, by the name fallback, and a miss.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/qtx_pak.h"
#include "tools/fixture/pak_writer.h"

namespace {

constexpr int kMembers = 2000;

std::string KeyOf(int i) {
    char text[64];
    std::snprintf(text, sizeof text, "resource\\gd_pc\\tex\\stage%02d\\member%04d.dds", i % 40, i);
    return text;
}

std::string NameOf(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "member%04d.dds", i);
    return text;
}

struct Pack {
    Pack() {
        fixture::PakImageBuilder builder;
        for (int i = 0; i < kMembers; ++i) builder.Add(KeyOf(i), NameOf(i), std::vector<uint8_t>(16, uint8_t(i)));
        image = builder.Build();
        pack = manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size()));
    }
    std::vector<uint8_t> image;
    QTXPakManager manager;
    QTXPakFile* pack = nullptr;
};

Pack& SharedPack() {
    static Pack p;
    return p;
}

// Queries spread over the whole pak, in the forms the game passes.
std::vector<std::string> Queries(std::string (*form)(int)) {
    std::vector<std::string> q;
    for (int i = 0; i < kMembers; i += 7) q.push_back(form(i));
    return q;
}

void RunLookups(benchmark::State& state, const std::vector<std::string>& queries, bool expectFound) {
    QTXPakFile* pack = SharedPack().pack;
    size_t next = 0;
    int64_t wrong = 0;
    for (auto _ : state) {
        QTXPakEntry entry;
        const bool found = pack->FindMember(queries[next].c_str(), &entry);
        wrong += found != expectFound;
        benchmark::DoNotOptimize(entry.data);
        if (++next == queries.size()) next = 0;
    }
    if (wrong != 0) state.SkipWithError("lookup gave the wrong answer");
    state.SetItemsProcessed(state.iterations());
}

void BM_FindMemberByKey(benchmark::State& state) {
    // Mixed case and forward slashes, as callers write paths.
    static const std::vector<std::string> queries = Queries([](int i) {
        std::string s = KeyOf(i);
        for (char& c : s) c = c == '\\' ? '/' : c;
        s[0] = 'R';
        return s;
    });
    RunLookups(state, queries, true);
}
BENCHMARK(BM_FindMemberByKey);

void BM_FindMemberByName(benchmark::State& state) {
    // A leading separator and upper case: found through the name fallback.
    static const std::vector<std::string> queries = Queries([](int i) { return "\\MEMBER" + NameOf(i).substr(6); });
    RunLookups(state, queries, true);
}
BENCHMARK(BM_FindMemberByName);

void BM_FindMemberMiss(benchmark::State& state) {
    static const std::vector<std::string> queries = Queries([](int i) { return "\\absent" + NameOf(i); });
    RunLookups(state, queries, false);
}
BENCHMARK(BM_FindMemberMiss);

}  // namespace
