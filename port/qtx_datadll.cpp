#include "port/qtx_datadll.h"

#include "port/qtx_path.h"

DynamicLibrary* DataModule = nullptr;

namespace {
uint32_t gDataModuleGeneration = 0;
// A change of the process-wide holder (not of other libraries) starts a new generation.
void NoteHolderChange(DynamicLibrary* const* holder) {
    if (holder == &DataModule) ++gDataModuleGeneration;
}
}  // namespace

uint32_t DataModuleGeneration() { return gDataModuleGeneration; }

bool DynamicLibrary::Load(DynamicLibrary*& holder, const char* path) {
    if (holder) Destroy(holder);
    NoteHolderChange(&holder);
    holder = new DynamicLibrary;
    if (!path || !*path) return false;
    holder->path = path;
    // The game's path is Windows-shaped; the resolver finds the file on disk.
    std::string hostPath = QTX_ResolvePath(path);
    holder->handle = win::LoadLibraryA(hostPath.c_str());
    return holder->handle != nullptr;
}

void* DynamicLibrary::GetSymbol(const char* name) const {
    if (!handle) return nullptr;
    return win::GetProcAddress(handle, name);
}

void DynamicLibrary::Unload() {
    if (this == DataModule) NoteHolderChange(&DataModule);
    win::FreeLibrary(handle);
    handle = nullptr;
}

void DynamicLibrary::Destroy(DynamicLibrary*& holder) {
    if (!holder) return;
    NoteHolderChange(&holder);
    holder->Unload();
    delete holder;
    holder = nullptr;
}

namespace {

// The load job. Start-up runs it while nothing else touches DataModule.
int RunDataModuleLoad() {
    if (DataModule) DynamicLibrary::Destroy(DataModule);
    return DynamicLibrary::Load(DataModule, DataModulePath) ? 1 : 0;
}

}  // namespace

int LoadDataModule() { return RunDataModuleLoad(); }

void* QTX_GetDataDllSymbol(const char* name) {
    if (!DataModule) return nullptr;
    return DataModule->GetSymbol(name);
}

void ReleaseDataModule() {
    if (DataModule) DynamicLibrary::Destroy(DataModule);
}

DataModuleBytes DataModuleImageBytes() {
    if (!DataModule || !DataModule->handle) return {};
    const uint8_t* base = win::ModuleImageBase(DataModule->handle);
    if (!base) return {};
    return {base, win::ModuleImageSize(DataModule->handle)};
}

DataModuleBytes DataModuleSpan(const void* symbol) {
    const DataModuleBytes image = DataModuleImageBytes();
    if (!image || !symbol) return {};
    // Compared as integers: the address may belong to no object of the image.
    const uintptr_t base = reinterpret_cast<uintptr_t>(image.data), at = reinterpret_cast<uintptr_t>(symbol);
    if (at < base || at - base > image.size) return {};
    return {static_cast<const uint8_t*>(symbol), image.size - (at - base)};
}
