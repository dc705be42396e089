#include "app/error_dialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace torvane {
namespace {

ErrorPresenter& Presenter() {
    static ErrorPresenter presenter = ShowErrorMessageBox;
    return presenter;
}

std::function<void()>& AbortShutdown() {
    static std::function<void()> shutdown;
    return shutdown;
}

} // namespace

QString StandardErrorText(const QString& message) {
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                                 "Press Abort to kill the program.");
}

QString StandardErrorTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

ErrorChoice ShowErrorMessageBox(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // The text carries what the operator typed (a device name, a port text): shown as it is,
    // never read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QPushButton* abort = box.addButton(QStringLiteral("Abort"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape and the close box mean "go on", as OK does.
    box.setEscapeButton(ok);
    box.exec();
    return box.clickedButton() == abort ? ErrorChoice::Abort : ErrorChoice::Ok;
}

void SetErrorPresenter(ErrorPresenter presenter) {
    Presenter() = presenter ? std::move(presenter) : ErrorPresenter(ShowErrorMessageBox);
}

void SetAbortShutdown(std::function<void()> shutdown) {
    AbortShutdown() = std::move(shutdown);
}

void AbortProgram() {
    // The shutdown step must not stop the exit, whatever it meets.
    try {
        if (AbortShutdown())
            AbortShutdown()();
    } catch (...) {
    }
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

void ShowStandardError(const QString& message) {
    if (Presenter()(StandardErrorTitle(), StandardErrorText(message)) == ErrorChoice::Abort)
        AbortProgram();
}

QString CurrentErrorMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace torvane
