// The console's standard error dialog, and the guard that stops every error at the point
// where Qt calls into the console.
#pragma once

#include <QString>

#include <functional>

namespace torvane {

enum class ErrorChoice { Ok, Abort };

// The dialog text for an error message: the message (with a final "."), an empty line and
// the two choices.
QString StandardErrorText(const QString& message);

// Title of the dialog: the program file's name without folder and extension.
QString StandardErrorTitle();

// Shows the dialog; on "Abort" runs the abort action, which does not return.
void ShowStandardError(const QString& message);

// Asks the operator; the default shows a modal message box. Tests replace it.
using ErrorPresenter = std::function<ErrorChoice(const QString& title, const QString& text)>;
void SetErrorPresenter(ErrorPresenter presenter);
ErrorChoice ShowErrorMessageBox(const QString& title, const QString& text);

// What "Abort" does: ends the process with exit code 0 after the given shutdown step.
void SetAbortShutdown(std::function<void()> shutdown);
[[noreturn]] void AbortProgram();

// The message of the exception being handled: its what(), or "Unknown error".
QString CurrentErrorMessage();

// Runs a handler that Qt called; an error it raises is shown in the standard dialog. Inline, so
// the guard costs next to nothing where it wraps every received frame.
template <class Handler> void RunGuarded(Handler&& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (...) {
        message = CurrentErrorMessage();
    }
    // Shown outside the catch block so a nested error dialog never runs inside one.
    ShowStandardError(message);
}

} // namespace torvane
