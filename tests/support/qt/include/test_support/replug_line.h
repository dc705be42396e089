// A pseudo-terminal behind a stable name in the test's working directory, standing in for an
// adapter under /dev/serial/by-id that is pulled and plugged back. Pulling it closes the
// robot's side and removes the name; plugging it back makes a new pseudo-terminal under the
// same name.
#pragma once

#include "test_support/serial_pty.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <memory>

namespace torvane::testing {

class ReplugLine {
public:
    ReplugLine() { Plug(); }
    ~ReplugLine() { std::filesystem::remove(Name().toStdString()); }
    ReplugLine(const ReplugLine&) = delete;
    ReplugLine& operator=(const ReplugLine&) = delete;

    QString Name() const { return QDir::current().absoluteFilePath(QStringLiteral("robot-line")); }
    PseudoTerminal& Line() { return *line_; }

    void Pull() {
        line_->CloseMaster();
        std::filesystem::remove(Name().toStdString());
    }
    void Plug() {
        line_ = std::make_unique<PseudoTerminal>();
        std::filesystem::create_symlink(line_->Path().toStdString(), Name().toStdString());
    }

private:
    std::unique_ptr<PseudoTerminal> line_;
};

} // namespace torvane::testing
