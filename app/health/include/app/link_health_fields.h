// The health of both links as permanent fields of the status bar, one per link, with the
// figures in their tooltips.
#pragma once

#include "session/traffic.h"

#include <QObject>

class QLabel;
class QStatusBar;

namespace torvane {

class LinkHealthFields : public QObject {
    Q_OBJECT
public:
    // Adds the fields to `statusBar`, which owns them.
    explicit LinkHealthFields(QStatusBar& statusBar);

    void Show(Link link, const LinkHealthReport& report, bool replayed = false);
    const QLabel& Field(Link link) const;

private:
    QLabel* serial_;
    QLabel* udp_;
};

} // namespace torvane
