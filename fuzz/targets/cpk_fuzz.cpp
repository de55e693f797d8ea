// The file system's readers of outside bytes. The first byte chooses:
//   0: an LLDECOMP3 image decoded into a separate buffer of its declared size
//      (at most 1 MiB) and in place at the front of that buffer;
//   1: a CPK archive (the rest, written to a file) bound, looked up by paths,
//      "*" rows, "ID=" numbers and ids, its groups enumerated, and every member
//      found loaded through the loader on unthreaded servers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cri/base/cri_error.h"
#include "cri/fs/cri_fs.h"
#include "cri/fs/cri_fs_binder.h"
#include "cri/fs/cri_fs_loader.h"
#include "cri/fs/cri_fs_lldecomp3.h"
#include "fuzz/support/fuzz_support.h"

namespace {

constexpr int64_t kMaxDecoded = 1 << 20;

void Decode(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    int64_t decoded = -1;
    criLlDecomp3_GetDecodedSize(image.data(), static_cast<int64_t>(image.size()), &decoded);
    if (decoded < 0 || decoded > kMaxDecoded) return;
    CriLlDecomp3Handle handle{};
    std::vector<uint8_t> out(static_cast<size_t>(decoded));
    criLlDecomp3_Decode(&handle, image.data(), static_cast<int64_t>(image.size()), out.data(), decoded);
    std::vector<uint8_t> inPlace(std::max(out.size(), image.size()));
    std::memcpy(inPlace.data(), image.data(), image.size());
    criLlDecomp3_Decode(&handle, inPlace.data(), static_cast<int64_t>(image.size()), inPlace.data(), decoded);
}

void Load(CriFsLoaderHn loader, CriFsBinderHn binder, const CriFsBinderFileInfo& info, const char* path, int32_t id) {
    if (info.extractSize < 0 || info.extractSize > kMaxDecoded) return;
    std::vector<uint8_t> buffer(static_cast<size_t>(info.extractSize) + 1);
    const int64_t size = static_cast<int64_t>(buffer.size());
    const int32_t result = path != nullptr ? criFsLoader_Load(loader, binder, path, 0, size, buffer.data(), size)
                                           : criFsLoader_LoadById(loader, binder, id, 0, size, buffer.data(), size);
    if (result != 0) return;
    int32_t status = kCriFsLoaderStatusLoading;
    for (int i = 0; i < 4096 && status == kCriFsLoaderStatusLoading; ++i) {
        criFs_ExecuteMain();
        criFsLoader_GetStatus(loader, &status);
    }
    criFsLoader_Stop(loader);
    for (int i = 0; i < 64 && status == kCriFsLoaderStatusLoading; ++i) {
        criFs_ExecuteMain();
        criFsLoader_GetStatus(loader, &status);
    }
}

void Bind(const uint8_t* data, size_t size) {
    fuzz::WriteDataFile("fuzz.cpk", data, size);
    CriFsConfiguration configuration;
    if (criFs_InitializeLibrary(&configuration) != 0) return;
    CriFsBinderHn root = nullptr, cpk = nullptr;
    if (criFsBinder_Create(&root) == 0 && criFsBinder_BindCpk(root, "./resource/gd_PC/fuzz.cpk", &cpk) == 0) {
        CriFsLoaderHn loader = nullptr;
        criFsLoader_Create(&loader);
        const int32_t files = criFsBinder_GetNumFiles(cpk);
        CriFsBinderFileInfo info;
        int32_t found = 0;
        // Every row by number (the first ones), then by its own path.
        for (int32_t row = 0; row < files && row < 32; ++row) {
            char name[16];
            std::snprintf(name, sizeof name, "*%09d", row);
            criFsBinder_Find(root, name, &info, &found);
            if (found != 0 && loader != nullptr) Load(loader, root, info, name, -1);
        }
        for (const char* path : {"DIR/FILE.BIN", "a", "/", "", "\\\\x", "ID=0", "ID=0x10", "ID=4294967296",
                                 "*000000000", "DATA/SUB/M5.BIN", "\xE9\xE9/\xE9"}) {
            criFsBinder_Find(root, path, &info, &found);
            if (found != 0 && loader != nullptr) Load(loader, root, info, path, -1);
        }
        for (int32_t id = 0; id < 24; ++id) {
            criFsBinder_FindById(root, id, &info, &found);
            if (found != 0 && loader != nullptr) Load(loader, root, info, nullptr, id);
        }
        int64_t fileSize = 0;
        criFsBinder_GetFileSize(root, "G/F0", &fileSize);
        CriFsGroupFileInfo records[16];
        int32_t count = 0;
        for (const char* group : {"", "A", "B/C", "A/A/A"}) {
            for (const char* attribute : {static_cast<const char*>(nullptr), "al"}) {
                criFsGroupLoader_Enumerate(cpk, group, attribute, kCriFsGroupBufferMode, nullptr, -1, records, 16,
                                           &count);
                criFsGroupLoader_Enumerate(cpk, group, attribute, kCriFsGroupArchiveMode, "g/f1", 1, records, 16,
                                           &count);
            }
        }
        if (loader != nullptr) criFsLoader_Destroy(loader);
    }
    criFs_FinalizeLibrary();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        criErr_SetCallback([](const char*, uintptr_t, uintptr_t, uintptr_t) {});
        fuzz::EnterScratchGameDir();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    if (data[0] == 0) Decode(data + 1, size - 1);
    else if (data[0] == 1) Bind(data + 1, size - 1);
    return 0;
}
