// The table of every entry the build embeds into the executable (off Windows):
// generated from resources/resources.rc by tools/embed_resources.cmake. With
// it come SizeofResource, LoadResource, LockResource and FreeResource for its
// entries; a resource store adds FindResourceA.
#pragma once

#include <cstddef>

// One embedded entry: its name and its bytes [bytes, bytes + size).
struct ResourceEntry {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

// Every entry, ended by an entry whose name is null.
extern const ResourceEntry EmbeddedResources[];

// The entry of that name, or null.
const ResourceEntry* FindEmbeddedEntry(const char* name);
