// Turns SIGINT and SIGTERM into an ordinary event: the handler only writes the signal's
// number to a pipe, which the event loop reads, so cleanup runs outside the handler.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace torvane {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts the previous handlers back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Empty when the handlers are in place, otherwise what failed. One instance at a time.
    QString Install();

signals:
    void Received(int signalNumber);

private:
    void ReadPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

} // namespace torvane
