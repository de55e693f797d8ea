// Resolution of the paths the game forms to the files on this host.
//
// The game writes its paths for a case-insensitive host: "\" or "/" as
// separators, runs of separators, "./resource/" prefixes, and often lower-cased
// names while the tree on disk has mixed case ("gd_PC", "QTX", "NowLoading.pak").
// Every file access in the program goes through this resolver so that such a
// path opens the same file it would open on a case-insensitive file system:
//   - "\" becomes "/", runs of separators count as one, "." components vanish;
//   - each component is looked up in its directory: the exact name first, then a
//     case-insensitive (ASCII) match among the directory's entries. Directory
//     listings are cached per directory and re-read when the directory changes;
//   - a component with no match keeps its spelling, and so do all components after
//     it (that is the name a new file or directory gets).
// Relative paths resolve against the path base (default: the current directory).
// All functions are safe to call from any thread.
#pragma once
#include <cstdio>
#include <string>

// The host path of a game path. Never fails: an unmatched tail is kept as given.
// Returns "" for a null or empty path.
std::string QTX_ResolvePath(const char* gamePath);
inline std::string QTX_ResolvePath(const std::string& gamePath) { return QTX_ResolvePath(gamePath.c_str()); }

// fopen of the resolved path; null on failure (or for a null/empty path or mode).
FILE* QTX_OpenResolved(const char* gamePath, const char* mode);

// Host directory that relative game paths resolve against. An empty string (the
// default) means the process's current directory. Used by tools and tests that
// work on a generated tree.
void QTX_SetPathBase(const char* hostDir);
std::string QTX_GetPathBase();

// Drops every cached directory listing (the cache also notices changes by itself).
void QTX_FlushPathCache();

// An observer told of every file QTX_OpenResolved opened (its host path and
// mode), for tools that list the files a step reads; null (the default) for
// none. It runs on the opening thread.
using QTXOpenObserver = void (*)(const char* hostPath, const char* mode);
void QTX_SetOpenObserver(QTXOpenObserver observer);
