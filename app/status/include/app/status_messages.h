// The status bar's message, shown in a field of its own that gives way to the window: a message
// longer than the room left is cut with "…", its whole text in the field's tooltip with the
// last few messages before it and their times, so a message that went by can be read again.
// The bar itself never asks for more width than its smallest field, so no message and no
// permanent field can widen the window.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>

class QStatusBar;

namespace torvane {

class ElidedLabel;

// One message shown, and when.
struct ShownMessage {
    QDateTime at;
    QString text;
};

// The tooltip of the message field: the message shown, then the earlier ones, newest first.
QString StatusHistoryText(const QString& current, const std::deque<ShownMessage>& earlier);

class StatusMessages : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kKeptMessages = 10;
    // The message field goes first among the bar's permanent fields and takes the room left.
    explicit StatusMessages(QStatusBar& bar);

    ElidedLabel& Field() { return *field_; }
    // The messages shown, oldest first; the one shown now is the last.
    const std::deque<ShownMessage>& History() const { return history_; }

private:
    void Show(const QString& message);

    QStatusBar& bar_;
    ElidedLabel* field_;
    std::deque<ShownMessage> history_;
};

} // namespace torvane
