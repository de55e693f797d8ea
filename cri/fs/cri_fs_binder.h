// Binders: where a named file of the file system really is. A binder binds a
// directory (kind 2), one file (kind 3), a CPK archive (kind 4) or a list of
// files (kind 5); binders form a tree under a root binder (kind 1, which binds
// nothing itself), and a lookup tries the given binder first, then its children
// depth first, taking the first bound binder that finds the file.
//
// A CPK archive (our layout): a one-row @UTF table at offset 0 ("CpkHeader")
// holding the archive's header values and the offsets and sizes of its other
// tables, each an @UTF table inside the file:
//   TocOffset, TocSize          the table of contents (DirName, FileName,
//                               FileSize, ExtractSize, FileOffset, ID,
//                               UserString, CRC)
//   ItocOffset, ItocSize        the small-file ID table (id, size, extract
//                               size, CRC), or with IdMapping the table that
//                               maps ids (column 0) to TOC rows (column 1)
//   ItocHOffset, ItocHSize      the large-file ID table
//   GtocOffset, GtocSize        the group table (Gname, next group, first member)
//   AtocOffset, AtocSize        the attribute table (Aname, Align)
//   MtocOffset, MtocSize        the member table (TOC row, next member, first
//                               child group, attribute)
//   Sorted, IdMapping, Revision (u16), Align (u32), ContentOffset, BaseOffset (u64)
// A size of 0 means the table is absent. Binding checks every table's offset and
// extent against the file, the alignment (a power of two up to 65,536), and the
// row counts the halving searches can hold (a sorted TOC of at most 65,536 rows,
// ID tables of at most 65,535); contents tables are read-only once bound.
#pragma once
#include <cstdint>

#include "cri/fs/cri_fs.h"

struct CriFsBinder;
using CriFsBinderHn = CriFsBinder*;

enum : int32_t {
    kCriFsBinderKindRoot = 1,
    kCriFsBinderKindDirectory = 2,
    kCriFsBinderKindFile = 3,
    kCriFsBinderKindCpk = 4,
    kCriFsBinderKindFileList = 5,
    kCriFsBinderStateBinding = 1,
    kCriFsBinderStateBound = 2,
    kCriFsBinderStateFailed = 3,
};

// The place of a found file, as the loader takes it.
struct CriFsBinderFileInfo {
    CriFsFileHn fileHandle;  // the archive's open file; null: open `path`
    int64_t offset;          // in the archive
    int64_t readSize;        // as stored; -1 when only the device knows it
    int64_t extractSize;     // after decompression; -1 likewise
    const char* path;        // the archive's path, or the file's
    int32_t binderId;
    uint32_t crc;  // 0: none
    const char* userString;
    const char* secondaryPath;  // the same file in a secondary archive, or null
    CriFsFileHn secondaryHandle;
    char joined[520];  // a directory binder's directory joined with the path
};

int32_t criFsBinder_InitializeModule(int32_t maxBinders);
void criFsBinder_FinalizeModule();

// Binding (ours). Each returns 0 and the new binder, or a negative code.
int32_t criFsBinder_Create(CriFsBinderHn* binder);
int32_t criFsBinder_BindCpk(CriFsBinderHn parent, const char* path, CriFsBinderHn* binder);
int32_t criFsBinder_BindDirectory(CriFsBinderHn parent, const char* directory, CriFsBinderHn* binder);
int32_t criFsBinder_BindFile(CriFsBinderHn parent, const char* path, CriFsBinderHn* binder);
// Paths separated by '\n'; each is opened once to learn its size.
int32_t criFsBinder_BindFiles(CriFsBinderHn parent, const char* list, CriFsBinderHn* binder);
// Links a CPK binder to a secondary archive with the same contents.
int32_t criFsBinder_SetSecondary(CriFsBinderHn primary, CriFsBinderHn secondary);
// Unbinds the binder and its children (closing their archives).
int32_t criFsBinder_Destroy(CriFsBinderHn binder);
int32_t criFsBinder_GetState(CriFsBinderHn binder, int32_t* state, int32_t* reason);
int32_t criFsBinder_GetId(CriFsBinderHn binder);
int32_t criFsBinder_GetNumFiles(CriFsBinderHn cpkBinder);

// The lookups.
int32_t criFsBinder_GetFileSize(CriFsBinderHn binder, const char* path, int64_t* size);
int32_t criFsBinder_Find(CriFsBinderHn binder, const char* path, CriFsBinderFileInfo* info, int32_t* found);
int32_t criFsBinder_FindById(CriFsBinderHn binder, int32_t id, CriFsBinderFileInfo* info, int32_t* found);
int32_t criFsBinder_GetCpkFileInfo(int32_t binderId, const char* path, CriFsBinderFileInfo* info);
int32_t criFsBinder_SetFailed(int32_t binderId, int32_t reason);
int32_t criFsBinder_HasSecondary(const CriFsBinderFileInfo* info, int32_t* has);

// Path comparison with a TOC row's DirName and FileName (0: a match; the sign
// orders the path against the row). Comparisons never read past either string.
int32_t criFsBinder_ComparePath(const char* path, const char* dirName, const char* fileName);
// The file-list hash of a path.
uint32_t criFsBinder_PathHash(const char* path);

// The group loader: a group is named by a path of group names ("a/b") from the
// root group (row 0); an attribute by its name (null: none, alignment 1). Buffer
// mode places files one after another at the attribute's alignment; archive mode
// at the group's base plus their archive offsets. Bit 31 of a record's row marks
// a file read together with the next one (readers mask with 0x3FFFFFFF).
struct CriFsGroupFileInfo {
    const char* directory;
    const char* fileName;
    uint32_t extractSize;
    int64_t place;
    uint32_t tocRow;
    uint16_t id;
};
enum : int32_t { kCriFsGroupBufferMode = 0, kCriFsGroupArchiveMode = 1 };
// Fills up to `capacity` records of the group's files matching `path` (null:
// any) and `id` (-1: any); *count gets the number filled. -1 when the group or
// the attribute is not found or the tables are broken.
int32_t criFsGroupLoader_Enumerate(CriFsBinderHn cpkBinder, const char* groupPath, const char* attributeName,
                                   int32_t mode, const char* path, int32_t id, CriFsGroupFileInfo* records,
                                   int32_t capacity, int32_t* count);
