// Error dialogs of the console window recorded instead of shown, each answered with OK, so a
// test or a benchmark can drive the window without anyone at the screen.
#pragma once

#include "app/error_dialog.h"

#include <QString>

#include <string>
#include <vector>

namespace torvane::harness {

class DialogRecorder {
public:
    DialogRecorder() {
        SetErrorPresenter([this](const QString& title, const QString& text) {
            titles.push_back(title);
            texts.push_back(text);
            return ErrorChoice::Ok;
        });
    }
    ~DialogRecorder() { SetErrorPresenter(nullptr); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    // The first line of each dialog: the error message with its final ".".
    std::vector<std::string> Messages() const {
        std::vector<std::string> result;
        for (const QString& text : texts)
            result.push_back(text.section(QLatin1Char('\n'), 0, 0).toStdString());
        return result;
    }

    std::vector<QString> titles;
    std::vector<QString> texts;
};

} // namespace torvane::harness
