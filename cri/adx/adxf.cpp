#include "cri/adx/adxf.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cri/adx/adxstm.h"
#include "cri/adx/cri_error.h"
#include "port/byte_order.h"

namespace {

struct Member {
    uint32_t offset;
    uint32_t size;
};

struct Partition {
    int32_t stat = 0;
    std::string path;
    std::vector<Member> members;
};

Partition g_partitions[kAdxfPartitions];

bool ValidId(int32_t id) { return id >= 0 && id < kAdxfPartitions; }

int32_t Fail(Partition& p, const char* text) {
    p.members.clear();
    p.stat = kAdxfStatError;
    CRIERR_Report(text);
    return kAdxfErrParam;
}

}  // namespace

int32_t ADXF_LoadPartition(int32_t id, const char* host_path) {
    if (!ValidId(id)) return kAdxfErrParam;
    Partition& p = g_partitions[id];
    p = Partition{};
    p.stat = kAdxfStatLoading;
    p.path = host_path ? host_path : "";
    FILE* f = p.path.empty() ? nullptr : std::fopen(p.path.c_str(), "rb");
    if (!f) return Fail(p, "E2110201 ADXF_LoadPartition: can't open the archive.");
    std::fseek(f, 0, SEEK_END);
    const long fileSize = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    uint8_t head[8];
    bool ok = fileSize >= 8 && std::fread(head, 1, 8, f) == 8 && head[0] == 'A' && head[1] == 'F' && head[2] == 'S' &&
              head[3] == 0;
    const uint32_t count = ok ? byte_order::ReadLe32(head + 4) : 0;
    // The table must fit in the file before it is read.
    if (ok && uint64_t{count} * 8 + 8 > static_cast<uint64_t>(fileSize)) ok = false;
    std::vector<uint8_t> table(ok ? size_t{count} * 8 : 0);
    if (ok && !table.empty() && std::fread(table.data(), 1, table.size(), f) != table.size()) ok = false;
    std::fclose(f);
    if (!ok) return Fail(p, "E2110202 ADXF_LoadPartition: not an archive.");
    p.members.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        Member m{byte_order::ReadLe32(&table[i * 8]), byte_order::ReadLe32(&table[i * 8 + 4])};
        if (uint64_t{m.offset} + m.size > static_cast<uint64_t>(fileSize) || m.offset % kAdxStmSectorSize != 0)
            m = Member{0, 0};
        p.members[i] = m;
    }
    p.stat = kAdxfStatLoaded;
    return kAdxfErrOk;
}

int32_t ADXF_GetPtStat(int32_t id) { return ValidId(id) ? g_partitions[id].stat : kAdxfStatError; }

int32_t ADXF_GetNumFiles(int32_t id) {
    return ValidId(id) && g_partitions[id].stat == kAdxfStatLoaded
               ? static_cast<int32_t>(g_partitions[id].members.size())
               : 0;
}

void ADXF_ResetPartition(int32_t id) {
    if (ValidId(id)) g_partitions[id] = Partition{};
}

int32_t ADXF_GetFnameRange(int32_t id, int32_t member, char* fname, int32_t* start_sector, int32_t* sectors,
                           int32_t* size) {
    if (!ValidId(id)) return kAdxfErrParam;
    const Partition& p = g_partitions[id];
    if (p.stat != kAdxfStatLoaded) return kAdxfErrNotLoaded;
    if (member < 0 || static_cast<size_t>(member) >= p.members.size() || p.members[member].size == 0)
        return kAdxfErrMember;
    const Member& m = p.members[member];
    if (fname) CriCopyText(fname, kAdxfNameSize, p.path.c_str());
    if (start_sector) *start_sector = static_cast<int32_t>(m.offset / kAdxStmSectorSize);
    if (sectors) *sectors = static_cast<int32_t>((uint64_t{m.size} + kAdxStmSectorSize - 1) / kAdxStmSectorSize);
    if (size) *size = static_cast<int32_t>(m.size);
    return kAdxfErrOk;
}
