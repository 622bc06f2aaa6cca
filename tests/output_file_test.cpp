// The capture tool's output files: only a committed file takes its name (an
// unnamed file where the file system has them, a hidden one beside it
// otherwise), an interrupt leaves nothing of a file in progress, links are
// followed and pipes written in place, and a folder is refused.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness/process.h"
#include "programs/capture/interrupt.h"
#include "programs/capture/output_file.h"
#include "support/capture_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kChildLimit = std::chrono::milliseconds(60000);  // a forked writer, on a loaded machine

struct KindCase {
    bool allowUnnamed;
    OutputFile::Kind kind;  // what this folder (ext4, tmpfs...) gives
};

// The kinds of file the folder gives: unnamed where the file system can.
std::vector<KindCase> KindsFor(const fs::path& dir)
{
    std::vector<KindCase> kinds = {{false, OutputFile::Kind::Hidden}};
    if (FolderTakesUnnamedFiles(dir))
        kinds.push_back({true, OutputFile::Kind::Unnamed});
    return kinds;
}

std::string KindName(OutputFile::Kind kind)
{
    return kind == OutputFile::Kind::Unnamed ? "unnamed" : kind == OutputFile::Kind::Hidden ? "hidden" : "in place";
}

TEST(CaptureOutputFile, OnlyACommittedFileTakesItsName)
{
    TempDir probe;
    for (const KindCase& k : KindsFor(probe.path())) {
        SCOPED_TRACE(KindName(k.kind));
        TempDir dir;
        std::string path = dir / "out.bin";
        std::string error;
        {
            OutputFile file;
            ASSERT_TRUE(file.Open(path, error, k.allowUnnamed)) << error;
            EXPECT_EQ(file.kind(), k.kind);
            std::fputs("complete", file.stream());
            std::set<std::string> during = Entries(dir.path());
            EXPECT_EQ(during.count("out.bin"), 0u) << "named before it was complete";
            if (k.kind == OutputFile::Kind::Hidden) {
                ASSERT_EQ(during.size(), 1u) << Shown(during);
                EXPECT_EQ(during.begin()->rfind(".out.bin.", 0), 0u) << *during.begin();
            } else {
                EXPECT_EQ(during, std::set<std::string>());
            }
            ASSERT_TRUE(file.Commit(error)) << error;
        }
        EXPECT_EQ(ReadBytes(path), "complete");
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});

        // Dropped, explicitly or by the destructor: the committed file stays as it was.
        for (bool explicitly : {true, false}) {
            OutputFile file;
            ASSERT_TRUE(file.Open(path, error, k.allowUnnamed)) << error;
            std::fputs("dropped", file.stream());
            if (explicitly)
                file.Discard();
        }
        EXPECT_EQ(ReadBytes(path), "complete");
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});

        // A shorter file replaces it whole.
        OutputFile file;
        ASSERT_TRUE(file.Open(path, error, k.allowUnnamed)) << error;
        std::fputs("new", file.stream());
        ASSERT_TRUE(file.Commit(error)) << error;
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});
    }
}

TEST(CaptureOutputFile, AnInterruptLeavesNothingOfAFileInProgress)
{
    TempDir probe;
    for (const KindCase& k : KindsFor(probe.path())) {
        SCOPED_TRACE(KindName(k.kind));
        TempDir dir;
        WriteBytes(dir / "out.bin", "before");
        const std::string path = dir / "out.bin";
        // In a process of its own: the handler ends the process it runs in.
        ProcessEnd end = RunForked(
            [&] {
                InstallInterruptHandlers("test");
                OutputFile file;
                std::string error;
                if (!file.Open(path, error, k.allowUnnamed))
                    _exit(1);
                std::fputs("half", file.stream());
                std::fflush(file.stream());
                raise(SIGTERM);
                _exit(2);  // not reached when the handler works
            },
            kChildLimit);
        EXPECT_EQ(Describe(end), "exit status " + std::to_string(128 + SIGTERM));
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});
        EXPECT_EQ(ReadBytes(dir / "out.bin"), "before");
    }
}

TEST(CaptureOutputFile, FollowsLinksAndWritesPipesInPlace)
{
    TempDir dir;
    std::string error;
    WriteBytes(dir / "real.bin", "old");
    fs::create_symlink("real.bin", dir / "link.bin");
    OutputFile viaLink;
    ASSERT_TRUE(viaLink.Open(dir / "link.bin", error)) << error;
    std::fputs("new", viaLink.stream());
    ASSERT_TRUE(viaLink.Commit(error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin")) << "the link was replaced";
    EXPECT_EQ(ReadBytes(dir / "real.bin"), "new");

    // Nothing can be renamed onto a pipe (or a device): it is written as it is.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    int reader = open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile toPipe;
    ASSERT_TRUE(toPipe.Open(dir / "pipe", error)) << error;
    EXPECT_EQ(toPipe.kind(), OutputFile::Kind::InPlace);
    std::fputs("through", toPipe.stream());
    ASSERT_TRUE(toPipe.Commit(error)) << error;
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

TEST(CaptureOutputFile, RefusesAFolderAndAMissingFolderWithOneLine)
{
    TempDir dir;
    for (const std::string& path : {dir.path().string(), dir / "missing/out.png", dir / "sub/"}) {
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.Open(path, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(error.find('\n'), std::string::npos) << path;
    }
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>());
}

}  // namespace
