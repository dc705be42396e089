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

// Runs a handler that Qt called; an error it raises is shown in the standard dialog.
void RunGuarded(const std::function<void()>& handler);

} // namespace torvane
