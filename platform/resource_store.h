// Named data resources of the executable, by the Windows calls: on Windows the
// system's own (the build compiles resources.rc into the executable); elsewhere
// a stand-in over the table the build embeds (embedded_resources.h). Exactly
// one store is linked into each program. An entry's bytes are
// LockResource(LoadResource(module, found)).
#pragma once

#include "platform/win_types.h"

#ifndef _WIN32
// The type of raw data entries; the only type the store holds.
#define RT_RCDATA (reinterpret_cast<const char*>(10))

// Finds the entry `name` of type RT_RCDATA in the executable (module must be
// null). Returns null when there is no such entry.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// Size in bytes of a found entry; 0 for null.
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The entry's data handle: here its bytes, valid and unchanged for the life of
// the process.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The bytes of a loaded entry: the handle itself.
void* LockResource(HGLOBAL data);
// Nothing to release: the bytes belong to the executable image.
BOOL FreeResource(HGLOBAL data);
#endif
