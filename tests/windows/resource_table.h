// The Windows test program's own resources as the table the tests read
// (platform/embedded_resources.h): EmbeddedResources is generated from
// resources.rc by tests/windows/CMakeLists.txt, one TableEntry per entry.
#pragma once

#include "platform/embedded_resources.h"

// The entry `name` of the program's resources, by the system's calls; its
// bytes are the executable's, valid for the life of the process.
ResourceEntry TableEntry(const char* name);
