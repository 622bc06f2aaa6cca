/*
 * Gives loaders altered copies of embedded resources in place of the real ones. A lookup goes from
 * the static Lookup to the installed table's Find, which tries the missing names, then the
 * substituted bytes, then the embedded table. Break builds damaged bytes with Broken and stores
 * them through Substitute, so both kinds of replacement are served the same way. One file-level
 * pointer holds the installed table, and the last one constructed or activated wins.
 */
#include "support/resource_faults.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

constexpr size_t kGarbledHeaderBytes = 64;
constexpr const char* kSomeImage = "IDR_KRUMLO";

FaultyResources* installed = nullptr;

struct FaultText {
    Fault fault;
    const char* name;
};

// Read in both directions, by FaultName and by BreakAsDescribed: a Fault without a row here prints
// as "?" and cannot be named in a description.
constexpr FaultText kFaultNames[] = {
    {Fault::Missing, "missing"},
    {Fault::Empty, "empty"},
    {Fault::Truncated, "truncated"},
    {Fault::GarbledHeader, "garbled-header"},
    {Fault::WrongKind, "wrong-kind"},
};

std::vector<unsigned char> BytesOf(const ResourceEntry* entry)
{
    if (entry == nullptr)
        return {};
    return std::vector<unsigned char>(entry->bytes, entry->bytes + entry->size);
}

std::vector<unsigned char> Broken(const std::string& name, Fault fault)
{
    std::vector<unsigned char> bytes = BytesOf(EmbeddedEntry(name));
    switch (fault) {
    case Fault::Empty:
        return {};
    case Fault::Truncated:
        // The division rounds down: 5 bytes become 2, and a single byte becomes none.
        bytes.resize(bytes.size() / 2);
        return bytes;
    case Fault::GarbledHeader:
        for (size_t i = 0; i < std::min(bytes.size(), kGarbledHeaderBytes); ++i)
            bytes[i] = static_cast<unsigned char>(~bytes[i]);
        return bytes;
    case Fault::WrongKind:
        return BytesOf(EmbeddedEntry(name == kTrackEntry ? kSomeImage : kTrackEntry));
    case Fault::Missing:
        break;
    }
    return bytes;
}

}  // namespace

const char* FaultName(Fault fault)
{
    for (const FaultText& f : kFaultNames) {
        if (f.fault == fault)
            return f.name;
    }
    return "?";
}

void PrintTo(Fault fault, std::ostream* out)
{
    *out << FaultName(fault);
}

FaultyResources::FaultyResources()
{
    Activate();
}

FaultyResources::~FaultyResources()
{
    // With two tables alive, destroying the idle one leaves the active one installed.
    if (installed == this)
        installed = nullptr;
}

void FaultyResources::Activate()
{
    installed = this;
}

void FaultyResources::Break(const std::string& name, Fault fault)
{
    if (fault == Fault::Missing) {
        missing_[name] = true;
        return;
    }
    Substitute(name, Broken(name, fault));
}

void FaultyResources::Substitute(const std::string& name, std::vector<unsigned char> bytes)
{
    // An empty vector may have a null data pointer. This byte keeps the entry's pointer non-null,
    // and being static it outlives the call.
    static const unsigned char kNoBytes[1] = {};
    missing_.erase(name);
    // The entry points at the map's own key and bytes, not at the arguments, so it outlives the
    // call.
    auto served = served_.try_emplace(name).first;
    served->second.bytes = std::move(bytes);
    const unsigned char* start = served->second.bytes.empty() ? kNoBytes : served->second.bytes.data();
    served->second.entry = {served->first.c_str(), start, served->second.bytes.size()};
}

const ResourceEntry* FaultyResources::Lookup(const char* name)
{
    return installed != nullptr ? installed->Find(name) : EmbeddedEntry(name);
}

const ResourceEntry* FaultyResources::Find(const char* name)
{
    lookups.push_back(name);
    // Tested before the served bytes, so a later Missing hides an earlier substitute; Substitute
    // erases the mark and wins in turn.
    if (missing_.count(name) != 0)
        return nullptr;
    auto served = served_.find(name);
    if (served != served_.end())
        return &served->second.entry;
    return EmbeddedEntry(name);
}

const ResourceEntry* EmbeddedEntry(const std::string& name)
{
    return FindEmbeddedEntry(name.c_str());
}

std::vector<std::string> ImageEntryNames()
{
    std::vector<std::string> names;
    for (const ResourceEntry* entry = EmbeddedResources; entry->name != nullptr; ++entry) {
        if (std::string(entry->name) != kTrackEntry)
            names.push_back(entry->name);
    }
    return names;
}

// Items take effect as they are read, so those before an unreadable one stay broken when this
// returns false. An empty description breaks nothing and returns true.
bool BreakAsDescribed(FaultyResources& table, const std::string& description)
{
    std::stringstream items(description);
    std::string item;
    while (std::getline(items, item, ',')) {
        size_t equals = item.find('=');
        if (equals == std::string::npos)
            return false;
        std::string name = item.substr(0, equals);
        std::string faultText = item.substr(equals + 1);
        const FaultText* found = std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                                              [&](const FaultText& f) { return faultText == f.name; });
        if (found == std::end(kFaultNames))
            return false;
        std::vector<std::string> names = name == "images" ? ImageEntryNames() : std::vector<std::string>{name};
        for (const std::string& n : names)
            table.Break(n, found->fault);
    }
    return true;
}
