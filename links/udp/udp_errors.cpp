// The tolerated socket failures of the UDP link.
//
// Tolerated, with how they reach us:
//   the system cannot take data now  TemporaryError (Qt's EAGAIN/EWOULDBLOCK);
//                                    NetworkError + EAGAIN, EWOULDBLOCK or ENOBUFS
//   datagram too long                DatagramTooLargeError; NetworkError + EMSGSIZE
//   operation not supported          UnsupportedSocketOperationError; NetworkError + EOPNOTSUPP
//   address family not supported    NetworkError + EAFNOSUPPORT
//   bad address                      NetworkError + EFAULT
//   invalid argument                 NetworkError + EINVAL (Linux: destination port 0)
//   destination address required    NetworkError + EDESTADDRREQ (gVisor: destination port 0)
//   address not available           NetworkError + EADDRNOTAVAIL
//   network or host unreachable      NetworkError + ENETUNREACH or EHOSTUNREACH, so a route
//                                    that is missing for a moment does not end reception
//
// Refused: a firewall rule of this machine that drops the datagram (Linux: EPERM, or EACCES),
// as NetworkError with that errno, or SocketAccessError where Qt names it so (Windows).
//
// Everything else (ENETDOWN, ECONNREFUSED, EBADF, ENOTSOCK, ...) is fatal.
#include "links/udp_errors.h"

#include <cerrno>

namespace torvane {

namespace {

bool IsToleratedErrno(int systemError) {
    switch (systemError) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ENOBUFS:
    case EMSGSIZE:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case EAFNOSUPPORT:
    case EFAULT:
    case EINVAL:
    case EDESTADDRREQ:
    case EADDRNOTAVAIL:
    case ENETUNREACH:
    case EHOSTUNREACH:
        return true;
    default:
        return false;
    }
}

bool IsRefusedErrno(int systemError) {
    return systemError == EPERM || systemError == EACCES;
}

} // namespace

SocketFailure ClassifySocketFailure(QAbstractSocket::SocketError error, int systemError) {
    switch (error) {
    case QAbstractSocket::TemporaryError:
    case QAbstractSocket::DatagramTooLargeError:
    case QAbstractSocket::UnsupportedSocketOperationError:
        return SocketFailure::Tolerated;
    case QAbstractSocket::SocketAccessError:
        return SocketFailure::Refused;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::UnknownSocketError:
        if (IsToleratedErrno(systemError))
            return SocketFailure::Tolerated;
        return IsRefusedErrno(systemError) ? SocketFailure::Refused : SocketFailure::Fatal;
    default:
        return SocketFailure::Fatal;
    }
}

} // namespace torvane
