// An output file that appears under its name only once it is complete, so a
// run that fails or is stopped leaves nothing under that name. It is made in
// the target's own folder without a name (O_TMPFILE) and linked in by Commit:
// then not even SIGKILL leaves anything behind. Where the folder's file system
// cannot do that, it is made under a hidden name beside the target
// (".NAME.PID-N.part"), which Discard and the interrupt handler remove. An
// existing target that is not a regular file (/dev/null, a FIFO) is written in
// place, as there is nothing to rename onto it.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    enum class Kind {
        Unnamed,  // no name until Commit
        Hidden,   // a hidden name beside the target until Commit
        InPlace,  // the target itself
    };

    OutputFile() = default;
    ~OutputFile();  // discards a file that was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the file that is to become `path`. `allowUnnamed` false takes the
    // hidden name even where an unnamed file could be made. On failure
    // returns false and says why in `error` (one line, without the path).
    bool Open(const std::string& path, std::string& error, bool allowUnnamed = true);
    // Buffered writes, and the descriptor for a child that writes the file itself.
    FILE* stream() const { return stream_; }
    int fd() const;
    Kind kind() const { return kind_; }
    // Flushes the stream and gives the file its name, replacing what was
    // there. On failure the file is discarded and `error` says why.
    bool Commit(std::string& error);
    // Drops the file without naming it; nothing of it is left.
    void Discard();

private:
    bool OpenInPlace(std::string& error);
    bool OpenUnnamed(std::string& error);
    bool OpenHidden(std::string& error);
    bool LinkUnnamed(std::string& error);
    bool RenameHidden(std::string& error);
    std::string NextHiddenPath() const;
    void Close();

    Kind kind_ = Kind::Unnamed;
    std::string target_;      // the name the file gets
    std::string folder_;      // the target's folder
    std::string hiddenPath_;  // the hidden name while one is held
    int hiddenSlot_ = -1;     // its registration with the interrupt handler
    FILE* stream_ = nullptr;
};
