// Image entries with broken bytes of every kind: each loads as nothing, and a
// whole show with every image broken draws what it draws with them missing.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "support/twin_shows.h"

namespace {

const Fault kBrokenBytes[] = {Fault::Empty, Fault::Truncated, Fault::GarbledHeader, Fault::WrongKind};

// Broken bytes of every kind in every image entry: the loader gives null and
// the program says nothing (the PNG decoder's own library writes its error
// line on standard error; that one is not the program's).
TEST(BrokenImages, EveryKindOfBrokenBytesInEveryEntryLoadsAsNothing)
{
    SdlVideo video;
    StderrCapture err;
    for (const std::string& name : ImageEntryNames()) {
        for (Fault fault : kBrokenBytes) {
            FaultyResources table;
            table.Break(name, fault);
            SDL_Surface* image = LoadImageEntry(name);
            EXPECT_EQ(image, nullptr) << name << " " << FaultName(fault);
            SDL_FreeSurface(image);
        }
    }
    std::stringstream lines(err.Text());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("libpng error: ", 0), 0u) << line;
}

// The whole show with every image broken one way draws exactly what it draws
// with every image missing.
class BrokenImagesAllAtOnce : public ::testing::TestWithParam<Fault> {};

TEST_P(BrokenImagesAllAtOnce, DrawLikeMissingOnes)
{
    FaultyResources missing;
    FaultyResources broken;
    for (const std::string& name : ImageEntryNames()) {
        missing.Break(name, Fault::Missing);
        broken.Break(name, GetParam());
    }
    TwinShows twins(broken, missing);
    RunRecord record = RunTwins(twins, MusicTimesThroughTheShow({}), [&](RunRecord& r, double T) {
        if (!SameScreen(twins.screen, twins.otherScreen))
            Note(r, twins.show, T, "differs from the show with every image missing");
    });
    ExpectWholeShow(record);
}

// Named by the fault: "garbled-header" gives GarbledHeader.
std::string FaultTestName(const ::testing::TestParamInfo<Fault>& info)
{
    std::string name;
    bool capital = true;
    for (const char* c = FaultName(info.param); *c != '\0'; ++c) {
        if (*c == '-') {
            capital = true;
            continue;
        }
        name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        capital = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BrokenImagesAllAtOnce, ::testing::ValuesIn(kBrokenBytes), FaultTestName);

}  // namespace
