#include "links/target_resolver.h"

#include "links/target_address.h"

namespace torvane {

TargetResolver::TargetResolver(QObject* parent) : QObject(parent) {}

TargetResolver::~TargetResolver() {
    Forget();
}

// A look-up under way is left to finish (its answer is then ignored): Qt would leak the
// receiver's slot of an aborted one.
void TargetResolver::Forget() {
    lookupId_ = -1;
    address_.reset();
    failed_ = false;
}

void TargetResolver::Resolve(const QString& host) {
    if (host != host_) {
        Forget();
        host_ = host;
        address_ = DottedIpv4(host);
        if (address_)
            return;
    }
    if (address_ || lookupId_ >= 0)
        return;
    if (failed_ && std::chrono::steady_clock::now() - failedAt_ < kRetryFailedAfter)
        return;
    if (host_.isEmpty()) {
        failed_ = true;
        failedAt_ = std::chrono::steady_clock::now();
        return;
    }
    lookupId_ = QHostInfo::lookupHost(host_, this, &TargetResolver::Finished);
}

std::optional<QHostAddress> TargetResolver::AddressOf(const QString& host) {
    Resolve(host);
    return address_;
}

void TargetResolver::Finished(const QHostInfo& info) {
    if (info.lookupId() != lookupId_)
        return; // an answer for a host given up since
    lookupId_ = -1;
    // Only IPv4 is sent; an IPv6-only answer counts as a failed look-up.
    for (const QHostAddress& candidate : info.addresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address_ = candidate;
            break;
        }
    }
    failed_ = !address_;
    failedAt_ = std::chrono::steady_clock::now();
    emit Resolved(host_, address_.has_value());
}

} // namespace torvane

#include "links/moc_target_resolver.cpp"
