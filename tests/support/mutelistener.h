#pragma once

// A database server's socket that takes a connection and never answers: a listener at
// `folder`/.s.PGSQL.5432 (the socket a location with host=`folder` connects to), which accepts one
// connection and reads it until the client closes it.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

class MuteListener {
public:
    explicit MuteListener(const std::filesystem::path& folder)
        : listener_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = (folder / ".s.PGSQL.5432").string();
        if (listener_ < 0 || path.size() >= sizeof addr.sun_path)
            throw std::runtime_error("MuteListener: no socket at " + path);
        std::strcpy(addr.sun_path, path.c_str());
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 4) != 0)
            throw std::runtime_error("MuteListener: cannot listen at " + path);
        acceptor_ = std::jthread([fd = listener_] {
            const int taken = ::accept(fd, nullptr, nullptr);
            char c = 0;
            while (taken >= 0 && ::read(taken, &c, 1) > 0) {
            }
            if (taken >= 0)
                ::close(taken);
        });
    }
    ~MuteListener() {
        ::shutdown(listener_, SHUT_RDWR);  // ends an accept still waiting
        acceptor_.join();
        ::close(listener_);
    }
    MuteListener(const MuteListener&) = delete;
    MuteListener& operator=(const MuteListener&) = delete;

private:
    int listener_;
    std::jthread acceptor_;
};
