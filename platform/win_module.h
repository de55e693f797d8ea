// Dynamic-library calls for the data module, carried out without a system loader.
//
// The data module is a 32-bit Windows library image that exports data tables by
// name. LoadLibraryA reads the file as such an image: it checks the headers,
// copies the headers and the sections into one writable heap block, applies the
// base relocations (32-bit words only) and collects the exported names from the
// export table. Nothing in the image is ever executed: the entry point is not
// called, imports are not bound and thread-local data is not set up. Every header
// field, section, relocation block and export entry is checked against the file
// and the image size; a module that fails any check is refused (null handle).
//
// Some consumers look up routines by name in the module. The program supplies
// those itself: names registered with RegisterProgramExport are answered before
// the module's own export table is consulted.
//
// Loads may run on the background loader thread; lookups and frees run on the
// main thread and not while a load is running.
#pragma once
#include <cstddef>
#include <cstdint>

namespace win {

struct ModuleImage;
using HMODULE = ModuleImage*;

// Loads the library file at a host path (the port resolves the game's path
// before it calls this). Null for a null or empty path (nothing is opened), a missing file or an
// image that fails a check.
HMODULE LoadLibraryA(const char* path);

// The same from an image already in memory (the bytes are copied).
HMODULE LoadLibraryFromMemory(const void* data, size_t size);

// Address of an exported symbol, or null (null handle, null name, unknown name,
// or an export that forwards to another library).
void* GetProcAddress(HMODULE module, const char* name);

// Releases the image. False for a null handle.
bool FreeLibrary(HMODULE module);

// Where the image lies in memory (for checks that pointers point into it).
const uint8_t* ModuleImageBase(HMODULE module);
size_t ModuleImageSize(HMODULE module);

// Why the last LoadLibraryA / LoadLibraryFromMemory on this thread failed
// ("" after a success). For diagnostics only.
const char* ModuleLoadError();

// Program-supplied exports, answered before any module's export table. A second
// registration of a name replaces the address; a null address removes the name.
void RegisterProgramExport(const char* name, void* address);
void ClearProgramExports();

}  // namespace win
