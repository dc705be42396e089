// The UDP target's host as an address, without ever waiting: a dotted IPv4 address is read at
// once, a host name is looked up in the background (Qt's asynchronous look-up) once per host
// text, and the answer is kept for every send after it.
#pragma once

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace torvane {

class TargetResolver : public QObject {
    Q_OBJECT
public:
    // A name that found no address is looked up again when asked for after this long.
    static constexpr std::chrono::seconds kRetryFailedAfter{5};

    explicit TargetResolver(QObject* parent = nullptr);
    ~TargetResolver() override;
    TargetResolver(const TargetResolver&) = delete;
    TargetResolver& operator=(const TargetResolver&) = delete;

    // Starts the look-up of `host` if it needs one and is not under way; forgets the host
    // before it.
    void Resolve(const QString& host);
    // The address for `host` now, or nullopt while its look-up is under way or when it found no
    // IPv4 address; asking for a host it does not know yet starts its look-up.
    std::optional<QHostAddress> AddressOf(const QString& host);
    bool LookingUp() const { return lookupId_ >= 0; }

signals:
    // A look-up ended; `found` tells whether it gave an IPv4 address.
    void Resolved(const QString& host, bool found);

private:
    void Finished(const QHostInfo& info);
    void Forget();

    QString host_;
    std::optional<QHostAddress> address_;
    int lookupId_ = -1;
    std::chrono::steady_clock::time_point failedAt_{};
    bool failed_ = false;
};

} // namespace torvane
