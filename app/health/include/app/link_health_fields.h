// The health of both links as permanent fields of the status bar, one per link, with the
// figures in their tooltips.
#pragma once

#include "session/traffic.h"

#include <QObject>

class QLabel;
class QStatusBar;

namespace torvane {

class ElidedLabel;

class LinkHealthFields : public QObject {
    Q_OBJECT
public:
    // Adds the fields to `statusBar`, which owns them.
    explicit LinkHealthFields(QStatusBar& statusBar);

    void Show(Link link, const LinkHealthReport& report, bool replayed = false);
    // While a replay takes the two fields, the live links in a third, short one; hidden
    // otherwise.
    void ShowLive(const LinkHealthReport& serial, const LinkHealthReport& udp);
    void HideLive();
    const QLabel& Field(Link link) const;
    const QLabel& LiveField() const;

private:
    ElidedLabel* serial_;
    ElidedLabel* udp_;
    ElidedLabel* live_;
};

} // namespace torvane
