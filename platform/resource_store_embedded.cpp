#include "platform/resource_store.h"

#include <cstring>

namespace {

// Lookup hook for fault-injection builds; null in the show.
const ResourceEntry* (*resourceOverride)(const char* name) = nullptr;

}  // namespace

void SetResourceLookupOverride(const ResourceEntry* (*lookup)(const char* name))
{
    resourceOverride = lookup;
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    if (module != nullptr || name == nullptr || type != RT_RCDATA)
        return nullptr;
    if (resourceOverride != nullptr)
        return resourceOverride(name);
    for (const ResourceEntry* entry = EmbeddedResources; entry->name != nullptr; ++entry) {
        if (std::strcmp(entry->name, name) == 0)
            return entry;
    }
    return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource != nullptr ? static_cast<DWORD>(resource->size) : 0;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    return resource != nullptr ? const_cast<unsigned char*>(resource->bytes) : nullptr;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}
