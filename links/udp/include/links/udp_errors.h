// Which failed sends and receives the UDP link shrugs off and which end the socket.
#pragma once

#include <QAbstractSocket>

namespace torvane {

enum class SocketFailure {
    Tolerated, // this one datagram is lost; the socket stays open
    Refused,   // the system refused this one datagram (a firewall rule): it is lost and the
               // sender is told; the socket stays open
    Fatal,     // the socket closes for the rest of the run
};

// Classifies a failed send or receive from Qt's error and the errno the system call left
// behind (Qt reports most datagram failures as a plain NetworkError).
SocketFailure ClassifySocketFailure(QAbstractSocket::SocketError error, int systemError);

} // namespace torvane
