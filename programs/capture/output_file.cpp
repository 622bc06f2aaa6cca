/*
 * Opens an output in one of three ways, lets the caller fill it through the stream or its
 * descriptor, and names it in Commit. Open uses a special file in place, otherwise tries an
 * unnamed file and falls back to a hidden one; stream_ and kind_ record the outcome, and Commit
 * acts on them. Hidden names are registered before they exist and forgotten after they are gone,
 * with interrupts held in between, so the handler knows each one. Discard undoes whatever is held
 * and can be repeated.
 */
#include "programs/capture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "programs/capture/interrupt.h"

namespace {

// Leaves room for the dots, process id, counter and suffix within the usual limit of 255 bytes for
// a file name.
constexpr size_t kNameKept = 100;   // characters of the target's name kept in a hidden name
constexpr int kNameAttempts = 100;  // hidden names tried before giving up
constexpr mode_t kFileMode = 0666;  // before the umask, as for any new file
constexpr char kOwnDescriptors[] = "/proc/self/fd/";

// Must be called before anything else can change errno. Zero means that stdio failed without
// giving a cause.
std::string ErrnoText()
{
    return errno != 0 ? std::strerror(errno) : "write error";
}

// The path with a symbolic link that leads somewhere followed, so the
// file it points to is replaced, not the link.
std::string FollowLink(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    // Fails for a link that leads nowhere; the path is then kept, and the later rename replaces
    // the link itself. The result is malloc'd, hence the free.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string followed = real;
    std::free(real);
    return followed;
}

// Kernels before 3.11 and file systems without unnamed files refuse with one of these.
bool UnnamedRefused(int error)
{
    // EISDIR comes from kernels that do not know O_TMPFILE: they see only an attempt to open a
    // folder for writing.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

OutputFile::~OutputFile()
{
    Discard();
}

int OutputFile::fd() const
{
    // The stream keeps ownership, so a caller must not close this descriptor. It is -1 before Open
    // and after Commit or Discard.
    return stream_ != nullptr ? fileno(stream_) : -1;
}

bool OutputFile::Open(const std::string& path, std::string& error, bool allowUnnamed)
{
    // Lets one object be opened again; an uncommitted file from before is dropped.
    Discard();
    target_ = FollowLink(path);
    struct stat info;
    if (stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = "it is a folder";
            return false;
        }
        if (!S_ISREG(info.st_mode))
            return OpenInPlace(error);
        // A rename needs write permission on the folder only, so without this test a read-only
        // file would be replaced.
        if (access(target_.c_str(), W_OK) != 0) {
            error = ErrnoText();
            return false;
        }
    }
    size_t slash = target_.rfind('/');
    std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (name.empty()) {
        error = "it names a folder, not a file";
        return false;
    }
    // "a.png" gives ".", "/a.png" gives "/" and "x/a.png" gives "x".
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    // LinkUnnamed names the file through this folder. Without /proc the failure would come only at
    // Commit, after all the writing, so the hidden name is taken from the start.
    if (allowUnnamed && access(kOwnDescriptors, X_OK) == 0) {
        if (OpenUnnamed(error))
            return true;
        // Other causes, such as a folder without write permission, would stop a hidden file too
        // and are reported as they are.
        if (!UnnamedRefused(errno))
            return false;
    }
    return OpenHidden(error);
}

bool OutputFile::OpenInPlace(std::string& error)
{
    // There is no O_CREAT, since Open has just found the target. On a FIFO this waits until a
    // reader opens it.
    int fd = open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    stream_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (stream_ == nullptr) {
        error = ErrnoText();
        if (fd >= 0)
            close(fd);
        return false;
    }
    kind_ = Kind::InPlace;
    return true;
}

bool OutputFile::OpenUnnamed(std::string& error)
{
    // O_EXCL must stay out: with O_TMPFILE it forbids linking the file in later.
    int fd = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kFileMode);
    stream_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (stream_ == nullptr) {
        // Open decides on the fallback from errno, which close may overwrite.
        int cause = errno;
        error = ErrnoText();
        if (fd >= 0)
            close(fd);
        errno = cause;
        return false;
    }
    kind_ = Kind::Unnamed;
    return true;
}

std::string OutputFile::NextHiddenPath() const
{
    // Shared by all OutputFile objects, so two of them in one process never get the same name.
    // With process id 42 and counter 0, "out/a.png" becomes "out/.a.png.42-0.part".
    static unsigned counter = 0;
    std::string name = target_.substr(target_.rfind('/') + 1).substr(0, kNameKept);
    return folder_ + "/." + name + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".part";
}

bool OutputFile::OpenHidden(std::string& error)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = NextHiddenPath();
        // Lives for one attempt, so a pending signal gets through between attempts, when no slot
        // is in use.
        InterruptsHeld held;
        int slot = RegisterTemporary(path.c_str());
        if (slot < 0) {
            error = "no room to note a temporary file";
            return false;
        }
        // O_EXCL makes an existing name fail with EEXIST instead of opening somebody else's file.
        // The slot is then given back before the next try, or the handler would delete that file.
        int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, kFileMode);
        if (fd < 0) {
            int cause = errno;
            ForgetTemporary(slot);
            if (cause == EEXIST)
                continue;
            error = std::strerror(cause);
            return false;
        }
        // Recorded before fdopen, so that Discard can remove the file if fdopen fails.
        hiddenPath_ = path;
        hiddenSlot_ = slot;
        kind_ = Kind::Hidden;
        stream_ = fdopen(fd, "wb");
        if (stream_ == nullptr) {
            error = ErrnoText();
            close(fd);
            Discard();
            return false;
        }
        return true;
    }
    error = "no free temporary name beside it";
    return false;
}

bool OutputFile::Commit(std::string& error)
{
    if (stream_ == nullptr) {
        error = "the file is not open";
        return false;
    }
    // Keeps an old errno from being reported as the cause. ferror also catches a write that failed
    // earlier, even when this flush succeeds.
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
        error = ErrnoText();
        Discard();
        return false;
    }
    if (kind_ == Kind::Unnamed) {
        // Named through its descriptor, so it must still be open.
        if (!LinkUnnamed(error)) {
            Discard();
            return false;
        }
        Close();
        return true;
    }
    // A file system that reports write errors only on close (NFS) reports them here.
    bool closed = std::fclose(stream_) == 0;
    // fclose releases the stream even when it fails, so Discard must not close it again.
    stream_ = nullptr;
    if (!closed) {
        error = ErrnoText();
        Discard();
        return false;
    }
    // A file written in place already has its name and needs nothing more. If the rename fails,
    // hiddenPath_ is still set and Discard removes the file.
    if (kind_ == Kind::Hidden && !RenameHidden(error)) {
        Discard();
        return false;
    }
    return true;
}

// Links the unnamed file in under a hidden name, then renames that over the
// target, so a file already there is replaced in one step.
bool OutputFile::LinkUnnamed(std::string& error)
{
    // An entry such as /proc/self/fd/7 is a symbolic link to the open file; AT_SYMLINK_FOLLOW
    // makes linkat link the file behind it.
    std::string self = kOwnDescriptors + std::to_string(fileno(stream_));
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = NextHiddenPath();
        InterruptsHeld held;
        int slot = RegisterTemporary(path.c_str());
        if (slot < 0) {
            error = "no room to note a temporary file";
            return false;
        }
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            int cause = errno;
            ForgetTemporary(slot);
            if (cause == EEXIST)
                continue;
            error = std::strerror(cause);
            return false;
        }
        bool renamed = rename(path.c_str(), target_.c_str()) == 0;
        if (!renamed) {
            // The text is taken before unlink can change errno, and the name is removed before its
            // slot is given up.
            error = std::strerror(errno);
            unlink(path.c_str());
        }
        ForgetTemporary(slot);
        return renamed;
    }
    error = "no free temporary name beside it";
    return false;
}

bool OutputFile::RenameHidden(std::string& error)
{
    InterruptsHeld held;
    if (rename(hiddenPath_.c_str(), target_.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Clearing the path and slot leaves the destructor's Discard nothing to unlink.
    ForgetTemporary(hiddenSlot_);
    hiddenSlot_ = -1;
    hiddenPath_.clear();
    return true;
}

void OutputFile::Close()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

void OutputFile::Discard()
{
    // For an unnamed file closing is enough, as the system frees a file that has no name and no
    // open descriptor. Bytes already written in place stay written.
    Close();
    if (!hiddenPath_.empty()) {
        unlink(hiddenPath_.c_str());
        ForgetTemporary(hiddenSlot_);
        hiddenSlot_ = -1;
        hiddenPath_.clear();
    }
}
