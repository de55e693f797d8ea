#include "port/qtx_cpk.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "cri/fs/cri_fs.h"
#include "cri/fs/cri_fs_binder.h"
#include "cri/fs/cri_fs_loader.h"
#include "platform/win_debug.h"

namespace {

struct Archive {
    std::mutex lock;
    bool tried = false;
    CriFsBinderHn root = nullptr;
    CriFsBinderHn cpk = nullptr;
    std::vector<uint8_t> member;
};
Archive g_archive;

void StopFileSystem() { criFs_FinalizeLibrary(); }

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

bool StartLocked() {
    if (g_archive.tried) return g_archive.cpk != nullptr;
    g_archive.tried = true;
    const char* name = std::getenv("KORVALE_CPK");
    if (name == nullptr || *name == '\0') return false;
    CriFsConfiguration configuration;
    configuration.threadMode = 1;
    if (criFs_InitializeLibrary(&configuration) != 0) {
        Say("file system: cannot start\n");
        return false;
    }
    std::atexit(StopFileSystem);
    const std::string path = std::string("./resource/gd_PC/") + name;
    if (criFsBinder_Create(&g_archive.root) != 0 ||
        criFsBinder_BindCpk(g_archive.root, path.c_str(), &g_archive.cpk) != 0) {
        g_archive.cpk = nullptr;
        Say("file system: cannot bind the archive " + path + "\n");
        return false;
    }
    Say("file system: bound the archive " + path + "\n");
    return true;
}

}  // namespace

bool QTX_ArchiveBound() {
    std::lock_guard<std::mutex> hold(g_archive.lock);
    return StartLocked();
}

const std::vector<uint8_t>* QTX_LoadArchiveMember(const char* name) {
    std::lock_guard<std::mutex> hold(g_archive.lock);
    if (name == nullptr || !StartLocked()) return nullptr;
    CriFsBinderFileInfo info;
    int32_t found = 0;
    if (criFsBinder_Find(g_archive.cpk, name, &info, &found) != 0 || found == 0 || info.extractSize < 0 ||
        info.extractSize > 0x7FFFFFFF)
        return nullptr;
    CriFsLoaderHn loader = nullptr;
    if (criFsLoader_Create(&loader) != 0) return nullptr;
    g_archive.member.assign(static_cast<size_t>(info.extractSize), 0);
    const int64_t size = info.extractSize;
    int32_t status = kCriFsLoaderStatusError;
    if (criFsLoader_Load(loader, g_archive.cpk, name, 0, size, g_archive.member.data(), size) == 0) {
        // The servers' threads do the work; the caller waits for it.
        for (criFsLoader_GetStatus(loader, &status); status == kCriFsLoaderStatusLoading;
             criFsLoader_GetStatus(loader, &status))
            criThread_Sleep(1);
    }
    int64_t loaded = -1;
    criFsLoader_GetLoadedSize(loader, &loaded);
    criFsLoader_Destroy(loader);
    if (status != kCriFsLoaderStatusComplete || loaded != size) {
        Say(std::string("file system: cannot load ") + name + "\n");
        g_archive.member.clear();
        return nullptr;
    }
    return &g_archive.member;
}
