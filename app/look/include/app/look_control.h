// The "Look" list of the "Config" page: follow the system, light or dark. The choice applies at
// once to every window of the program and is kept in window.ini beside config.ini (whose keys
// are fixed), section [Look], key Colours; a missing or unreadable file follows the system.
#pragma once

#include "app/looks.h"

#include <QObject>
#include <QString>

class QComboBox;
class QStatusBar;
class QWidget;

namespace torvane {

inline constexpr const char* kLookStore = "window.ini";

// The stored choice in `file`; System when there is none or it cannot be read.
LookChoice StoredLook(const QString& file);
// Why the file could not be written; empty when it was.
QString StoreLook(const QString& file, LookChoice choice);

// The whole program in `choice`'s look: its palette, and Fusion, which draws any palette, for a
// look chosen over the system's own.
void ApplyLook(LookChoice choice);

class LookControl : public QObject {
    Q_OBJECT
public:
    // The list goes on `page` at `place`; the stored look applies at once. A choice that cannot
    // be kept is said in `bar`.
    LookControl(QWidget& page, const QPoint& place, QStatusBar& bar,
                QString file = QLatin1String(kLookStore));

    QComboBox& List() { return *list_; }

private:
    void Chosen(int index);

    QStatusBar& bar_;
    QString file_;
    QComboBox* list_;
};

} // namespace torvane
