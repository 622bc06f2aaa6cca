// The resource calls over the embedded table.
#include "platform/embedded_resources.h"
#include "platform/resource_store.h"

HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    if (module != nullptr || name == nullptr || type != RT_RCDATA)
        return nullptr;
    return FindEmbeddedEntry(name);
}
