// LinkResult in tests: compared by error, subject and byte count (the system's reason is checked
// where it is the point), and printed whole, so a failure shows what the link answered.
#pragma once

#include "links/link_result.h"

#include <ostream>

namespace torvane {

inline bool operator==(const LinkResult& a, const LinkResult& b) {
    return a.error == b.error && a.subject == b.subject && a.bytes == b.bytes;
}

inline const char* LinkErrorName(LinkError error) {
    switch (error) {
    case LinkError::None:
        return "None";
    case LinkError::CannotOpenDevice:
        return "CannotOpenDevice";
    case LinkError::InvalidPortText:
        return "InvalidPortText";
    case LinkError::EmptyMessage:
        return "EmptyMessage";
    case LinkError::SendRefused:
        return "SendRefused";
    case LinkError::NoSocket:
        return "NoSocket";
    case LinkError::SocketClosed:
        return "SocketClosed";
    case LinkError::HostLookingUp:
        return "HostLookingUp";
    case LinkError::HostNotFound:
        return "HostNotFound";
    }
    return "?";
}

inline void PrintTo(LinkError error, std::ostream* out) {
    *out << LinkErrorName(error);
}

inline void PrintTo(const LinkResult& result, std::ostream* out) {
    *out << LinkErrorName(result.error) << " [" << result.subject << "] " << result.bytes
         << " bytes" << (result.reason.empty() ? "" : " (" + result.reason + ")");
}

} // namespace torvane
