// The Windows test program's resource calls: the system's own, seen through
// the active FaultyResources (support/resource_faults.h), so that tests break
// and replace entries as they do on Linux. The program calls the five
// functions through its import table; the pointers defined at the end take
// the place of the system's in that table (the linker looks no further for
// them), and the system's own are reached through GetProcAddress.
#include <cstring>
#include <set>

#include "platform/resource_store.h"
#include "support/resource_faults.h"
#include "windows/resource_table.h"

namespace {

template <typename Function>
Function SystemCall(const char* name)
{
    // Through void*: GetProcAddress's type stands for any function.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

struct SystemCalls {
    decltype(&FindResourceA) find = SystemCall<decltype(&FindResourceA)>("FindResourceA");
    decltype(&SizeofResource) size = SystemCall<decltype(&SizeofResource)>("SizeofResource");
    decltype(&LoadResource) load = SystemCall<decltype(&LoadResource)>("LoadResource");
    decltype(&LockResource) lock = SystemCall<decltype(&LockResource)>("LockResource");
    decltype(&FreeResource) free = SystemCall<decltype(&FreeResource)>("FreeResource");
};

const SystemCalls& System()
{
    static const SystemCalls calls;
    return calls;
}

// A replaced entry's handle is its ResourceEntry, its data handle its bytes;
// the system's handles point into the executable's image, never at these.
std::set<const void*>& ServedEntries()
{
    static std::set<const void*> entries;
    return entries;
}

std::set<const void*>& ServedBytes()
{
    static std::set<const void*> bytes;
    return bytes;
}

const ResourceEntry* Served(HRSRC found)
{
    return ServedEntries().count(found) != 0 ? reinterpret_cast<const ResourceEntry*>(found) : nullptr;
}

bool IsNamedDataEntry(HMODULE module, LPCSTR name, LPCSTR type)
{
    return module == nullptr && name != nullptr && !IS_INTRESOURCE(name) && type == RT_RCDATA;
}

HRSRC WINAPI FindThroughFaults(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!IsNamedDataEntry(module, name, type))
        return System().find(module, name, type);
    const ResourceEntry* seen = FaultyResources::Lookup(name);
    if (seen == FindEmbeddedEntry(name))
        return System().find(module, name, type);  // not broken: the system answers
    if (seen == nullptr)
        return nullptr;  // broken: missing
    ServedEntries().insert(seen);
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(seen));
}

DWORD WINAPI SizeThroughFaults(HMODULE module, HRSRC found)
{
    if (const ResourceEntry* entry = Served(found))
        return static_cast<DWORD>(entry->size);
    return System().size(module, found);
}

HGLOBAL WINAPI LoadThroughFaults(HMODULE module, HRSRC found)
{
    if (const ResourceEntry* entry = Served(found)) {
        ServedBytes().insert(entry->bytes);
        return const_cast<unsigned char*>(entry->bytes);
    }
    return System().load(module, found);
}

LPVOID WINAPI LockThroughFaults(HGLOBAL data)
{
    if (ServedBytes().count(data) != 0)
        return data;
    return System().lock(data);
}

BOOL WINAPI FreeThroughFaults(HGLOBAL data)
{
    if (ServedBytes().count(data) != 0)
        return FALSE;
    return System().free(data);
}

}  // namespace

ResourceEntry TableEntry(const char* name)
{
    HRSRC found = System().find(nullptr, name, RT_RCDATA);
    if (found == nullptr)
        return {name, nullptr, 0};
    const void* bytes = System().lock(System().load(nullptr, found));
    return {name, static_cast<const unsigned char*>(bytes), System().size(nullptr, found)};
}

const ResourceEntry* FindEmbeddedEntry(const char* name)
{
    for (const ResourceEntry* entry = EmbeddedResources; entry->name != nullptr; ++entry) {
        if (std::strcmp(entry->name, name) == 0)
            return entry;
    }
    return nullptr;
}

extern "C" {
decltype(&FindResourceA) __imp_FindResourceA = FindThroughFaults;
decltype(&SizeofResource) __imp_SizeofResource = SizeThroughFaults;
decltype(&LoadResource) __imp_LoadResource = LoadThroughFaults;
decltype(&LockResource) __imp_LockResource = LockThroughFaults;
decltype(&FreeResource) __imp_FreeResource = FreeThroughFaults;
}
