#include "support/bench_window.h"

#include "app/error_dialog.h"
#include "ui_fmain.h"

#include <QDir>

#include <stdexcept>

namespace torvane::bench {

BenchWindow::BenchWindow() {
    if (!workDir_.isValid())
        throw std::runtime_error("no scratch directory for the window's config.ini");
    // The window reads and writes config.ini in the working directory.
    previousDir_ = QDir::currentPath();
    QDir::setCurrent(workDir_.path());
    if (!sink_.bind(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot bind the loopback sink socket");

    SetErrorPresenter([this](const QString&, const QString& text) {
        errors_.push_back(text.section(QLatin1Char('\n'), 0, 0));
        return ErrorChoice::Ok;
    });
    window_ = std::make_unique<TFMain>();
    // Before anything could send: the design target is a real robot's address.
    AimAtLoopback();
    window_->show();
    if (!window_->Session().UdpListening())
        throw std::runtime_error("the window is not listening for UDP");
    // The first frame a benchmark sends must count.
    window_->Session().DropFramesUnderWay();
}

BenchWindow::~BenchWindow() {
    window_.reset(); // saves config.ini into the scratch directory
    SetErrorPresenter(nullptr);
    QDir::setCurrent(previousDir_);
}

Ui::TFMain& BenchWindow::Controls() {
    return window_->Controls();
}

void BenchWindow::AimAtLoopback() {
    Controls().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
    Controls().EditUDPSendPort->setText(QString::number(sink_.localPort()));
    Controls().EditUDPPort->setText(QStringLiteral("0"));
}

} // namespace torvane::bench
