// The console window as the benchmarks drive it: built in a scratch working directory, every
// send it could make aimed at a loopback socket of the benchmark's own, listening on a port the
// OS picks, and error dialogs recorded instead of shown.
#pragma once

#include "app/fmain.h"

#include <QString>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace Ui {
class TFMain;
}

namespace torvane::bench {

class BenchWindow {
public:
    // Builds the window, aims it at loopback, shows it and drops the unfinished frame its
    // decoders start in, so the first frame a benchmark sends is decoded.
    BenchWindow();
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    TFMain& Window() { return *window_; }
    Ui::TFMain& Controls();
    quint16 ListenPort() const { return window_->Session().UdpLocalPort(); }
    // Messages of the error dialogs the window raised; a clean run has none.
    const std::vector<QString>& Errors() const { return errors_; }

private:
    void AimAtLoopback();

    QTemporaryDir workDir_;
    QString previousDir_;
    QUdpSocket sink_; // stands in for the robot: whatever the window sends lands here
    std::vector<QString> errors_;
    std::unique_ptr<TFMain> window_;
};

} // namespace torvane::bench
