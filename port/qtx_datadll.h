// The data module: large constant tables (land tables, texture-name lists,
// object and model trees) exported by name from a separate library file, read
// once at start-up and looked up by name when a stage or mode is set up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win_module.h"

// A loaded library: the module handle (null when loading failed) and its path.
struct DynamicLibrary {
    win::HMODULE handle = nullptr;
    std::string path;

    // Makes a new record in holder (releasing one it held), stores the path and
    // loads the library. An empty path is refused without opening anything.
    // True when a module handle was obtained.
    static bool Load(DynamicLibrary*& holder, const char* path);
    // Null when there is no handle, else the exported symbol's address or null.
    void* GetSymbol(const char* name) const;
    void Unload();  // releases the module; later lookups return null
    // Releases the module and the record; holder becomes null.
    static void Destroy(DynamicLibrary*& holder);
};

// The one process-wide holder: null when no module was ever loaded (or after
// the release), otherwise a record whose handle is null when loading failed.
extern DynamicLibrary* DataModule;

// Path of the module: the resource root + "gd_PC/DLL/Win32/Data_DLL.dll" in its
// normalised form (the data folder is not applied).
inline constexpr const char* DataModulePath = ".\\resource\\gd_PC\\DLL\\Win32\\Data_DLL.dll";

// Releases a module loaded earlier, then loads the module again. Returns 1 when
// a module was loaded, 0 otherwise (start-up goes on; lookups return null).
int LoadDataModule();

// Address of an exported table, or null when no module is loaded, the handle is
// null, or the module does not export the name.
void* QTX_GetDataDllSymbol(const char* name);

// Frees the module and the holder; DataModule becomes null.
void ReleaseDataModule();

// Bytes of the loaded module's image: where they start and how many bytes of
// the image lie from there to its end. Tables of the module hold addresses
// that are only followed after such a check. An address outside the image
// gives the empty view (null data).
struct DataModuleBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // Whether the address lies inside the image (its end included, with no
    // byte after it).
    explicit operator bool() const { return data != nullptr; }
    // Whether `bytes` bytes from the address lie inside the image.
    bool Holds(size_t bytes) const { return data != nullptr && bytes <= size; }
};

// The whole image of the loaded module; empty when no module is loaded or its
// handle is null.
DataModuleBytes DataModuleImageBytes();

// A checked view of an exported table (or of any address, such as one a table
// holds): the address and the bytes of the image from there to its end. Empty
// for null, when no module is loaded, or when the address lies before the
// image or past its end.
DataModuleBytes DataModuleSpan(const void* symbol);

// Counts the loads and releases of DataModule: it changes whenever the module
// is released or loaded (again), so that work done once per loaded module
// (such as an in-place edit of its models) can tell a new module from the old.
uint32_t DataModuleGeneration();
