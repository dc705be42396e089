// Turns the system's requests to quit (SIGINT, SIGTERM and SIGHUP on POSIX, the console's
// control events on Windows) into an ordinary event: the handler only records the request, which
// the event loop then delivers, so cleanup runs outside the handler.
#pragma once

#include <QObject>
#include <QString>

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
    QObject* notifier_ = nullptr; // a child, there while the handlers are installed
};

} // namespace torvane
