// The test programs' resource store: the embedded table, with chosen entries
// broken for fault-injection tests. While a FaultyResources is active, every
// loader looks names up through it.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/embedded_resources.h"
#include "platform/resource_store.h"

// How an entry is broken.
enum class Fault {
    Missing,        // not in the table
    Empty,          // found, with no bytes
    Truncated,      // only the first half of its bytes
    GarbledHeader,  // its first 64 bytes inverted
    WrongKind,      // the bytes of another kind of entry: an image's for the track, the track's for an image
};

const char* FaultName(Fault fault);
// How tests print a Fault: its name.
void PrintTo(Fault fault, std::ostream* out);

class FaultyResources {
public:
    FaultyResources();   // installs itself, with nothing broken
    ~FaultyResources();  // restores the embedded table if it is the one installed

    // Makes this table the one the loaders use (for tests that switch between two).
    void Activate();
    void Break(const std::string& name, Fault fault);
    // Serves these bytes for the entry instead of its own.
    void Substitute(const std::string& name, std::vector<unsigned char> bytes);

    // Every name looked up through this table, in order.
    std::vector<std::string> lookups;

    // The entry the store finds for `name`: through the active table, if any.
    static const ResourceEntry* Lookup(const char* name);

private:
    struct Served {
        std::vector<unsigned char> bytes;
        ResourceEntry entry;
    };
    const ResourceEntry* Find(const char* name);

    std::map<std::string, bool> missing_;
    std::map<std::string, Served> served_;  // node-based: entries keep their address
};

// The embedded entry of that name, or null.
const ResourceEntry* EmbeddedEntry(const std::string& name);
// Every entry but the track, in table order: the pictures and the icon.
std::vector<std::string> ImageEntryNames();

// Breaks entries as a text describes them: comma-separated NAME=FAULT, where
// NAME may be "images" for every image entry and FAULT is one of missing,
// empty, truncated, garbled-header, wrong-kind. False on a text it cannot read.
bool BreakAsDescribed(FaultyResources& table, const std::string& description);

constexpr const char* kTrackEntry = "IDR_MUSIC";
