// What a link operation that the operator asked for came to: errors are values here, and the
// window turns them into the texts it shows.
#pragma once

#include <cstdint>
#include <string>

namespace torvane {

enum class LinkError {
    None,
    CannotOpenDevice, // subject: the device name as opened
    InvalidPortText,  // subject: the port text of the target address
    EmptyMessage,     // a datagram must carry at least one byte
    SendRefused,      // subject: the target address; this machine refused the datagram (a
                      // firewall rule), which is dropped while the socket stays open
    // Sent nowhere; none of these is ever taken for a send that went out.
    NoSocket,      // no UDP socket was made (nothing listened yet)
    SocketClosed,  // the UDP socket closed after a network error
    HostLookingUp, // subject: the host name, whose look-up is under way
    HostNotFound,  // subject: the host text, which gave no IPv4 address
};

struct LinkResult {
    LinkError error = LinkError::None;
    std::string subject;    // what the error is about, as the operator typed it
    std::int64_t bytes = 0; // bytes handed to the system
    std::string reason{};   // why the system refused, in its words, when it said

    bool Ok() const { return error == LinkError::None; }
};

} // namespace torvane
