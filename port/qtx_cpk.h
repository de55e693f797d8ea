// The archive the program binds with KORVALE_CPK=NAME: NAME (a file of the data
// folder, ./resource/gd_PC/) is bound through the engine's file system, which
// then runs with a server thread per device. Without the setting the file system
// is never started and nothing is found here.
#pragma once
#include <cstdint>
#include <vector>

// Starts the file system and binds the archive on first use; whether one is bound.
bool QTX_ArchiveBound();
// The bytes of a member of the bound archive (looked up as the file system does:
// any case, "/" or "\"), read through the file system's loader (decompressed
// and checked); null when no archive is bound or it holds no such member, or the
// load fails. The bytes stay valid until the next call.
const std::vector<uint8_t>* QTX_LoadArchiveMember(const char* name);
