// A unix socket that takes connections (the kernel's backlog does) and never
// reads or writes a byte: a sound server that hangs.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

class SilentSocket {
public:
    static constexpr int kBacklog = 64;  // connections taken without being accepted

    explicit SilentSocket(const std::string& path) : path_(path)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listening_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, kBacklog) == 0;
    }
    ~SilentSocket()
    {
        if (fd_ >= 0)
            close(fd_);
        unlink(path_.c_str());
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool Listening() const { return listening_; }
    // The server string a libpulse client connects to.
    std::string PulseServer() const { return "unix:" + path_; }

private:
    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
};
