// Pak archives, and their DDS members through the image reader as the texture
// loaders pass them (the member's bytes and its length).
#include <cstring>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "port/qtx_pak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTXPakFile pak;
    if (!pak.LoadImage(data, uint32_t(size))) return 0;
    std::vector<QTXPakEntry> members;
    pak.GetMemberList(members);
    for (const QTXPakEntry& listed : members) {
        QTXPakEntry entry;
        if (!pak.FindMember(listed.name.c_str(), &entry) || entry.data == nullptr) continue;
        if (entry.dataSize >= 4 && std::memcmp(entry.data, "DDS ", 4) == 0) {
            d3dx9::Image image;
            d3dx9::ReadDds(entry.data, entry.dataSize, &image);
        }
    }
    return 0;
}
