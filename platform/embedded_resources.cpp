#include "platform/embedded_resources.h"

#include "platform/resource_store.h"

#include <cstring>

const ResourceEntry* FindEmbeddedEntry(const char* name)
{
    for (const ResourceEntry* entry = EmbeddedResources; entry->name != nullptr; ++entry) {
        if (std::strcmp(entry->name, name) == 0)
            return entry;
    }
    return nullptr;
}

// The calls on a found entry, shared by every store whose entries are
// ResourceEntry: each store brings only its own FindResourceA.
DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource != nullptr ? static_cast<DWORD>(resource->size) : 0;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    return resource != nullptr ? const_cast<unsigned char*>(resource->bytes) : nullptr;
}

void* LockResource(HGLOBAL data)
{
    return data;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}
