// The resource store of the test programs: the embedded table, seen through
// the active FaultyResources if there is one. (On Windows the system's store,
// seen the same way: tests/windows/resource_store_win32.cpp.)
#include "support/resource_faults.h"

HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    if (module != nullptr || name == nullptr || type != RT_RCDATA)
        return nullptr;
    return FaultyResources::Lookup(name);
}
