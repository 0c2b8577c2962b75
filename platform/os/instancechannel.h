#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLocalServer;

namespace os {

// How a second start of a program hands its arguments to the first: a local socket in the user's
// runtime folder (private to the user), named after the instance lock. The first start listens;
// the second sends its working folder and arguments, as the bytes they are, and ends.
class InstanceChannel : public QObject {
public:
    // The folder a start was made in and its arguments.
    struct Handed {
        std::string folder;
        std::vector<std::string> arguments;
    };
    using Receiver = std::function<void(const Handed&)>;

    // Listens on the socket of `name` (a plain name, as the lock's): to be made by the start that
    // holds the lock, which owns the name, so a socket left by an ended run is replaced. Each
    // message received goes to `receiver`, in the event loop. Throws std::runtime_error when the
    // socket cannot be made.
    InstanceChannel(std::string_view name, Receiver receiver);
    ~InstanceChannel() override;

    // Sends this process's working folder and `arguments` to the start listening on `name`,
    // trying again for `waitMs` while that start is still setting up. False when none took them.
    static bool send(std::string_view name, const std::vector<std::string>& arguments, int waitMs);

private:
    void accept();

    std::unique_ptr<QLocalServer> server_;
    Receiver receiver_;
};

}  // namespace os
