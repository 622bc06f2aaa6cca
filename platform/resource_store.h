// Named data resources of the executable. On Windows these are the system's own
// calls; elsewhere the build embeds every RCDATA entry of resources/resources.rc
// into the executable and these four calls look them up in that table.
#pragma once

#include "platform/win_types.h"

#ifndef _WIN32
#include <cstddef>

// One embedded entry: its name and its bytes [bytes, bytes + size).
struct ResourceEntry {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

// The type of raw data entries; the only type this table holds.
#define RT_RCDATA (reinterpret_cast<const char*>(10))

// Finds the entry `name` of type RT_RCDATA in the executable (module must be
// null). Returns null when there is no such entry.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// Size in bytes of a found entry; 0 for null.
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The entry's bytes, valid and unchanged for the life of the process.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// Nothing to release: the bytes belong to the executable image.
BOOL FreeResource(HGLOBAL data);

// Replaces the table lookup, so that a test can make chosen entries missing or
// corrupt; null restores the embedded table.
void SetResourceLookupOverride(const ResourceEntry* (*lookup)(const char* name));

// The generated table of every embedded entry, ended by an entry whose name is null.
extern const ResourceEntry EmbeddedResources[];
#endif
