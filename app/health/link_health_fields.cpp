#include "app/link_health_fields.h"

#include "app/elided_label.h"
#include "app/legible_colour.h"
#include "app/link_health_text.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStatusBar>

namespace torvane {
namespace {

// Room for the longest line, so the status bar does not shift as the figures change.
int SteadyWidth(const QWidget& field) {
    return field.fontMetrics().horizontalAdvance(
        QStringLiteral("Serial: lost, waiting for the device"));
}

ElidedLabel* AddField(QStatusBar& statusBar, const char* name) {
    auto* field = new ElidedLabel(&statusBar);
    field->setObjectName(QLatin1String(name));
    field->SetSteadyWidth(SteadyWidth(*field));
    // Squeezed by a long message or other fields, the link and its state still show.
    field->SetShortestWidth(
        field->fontMetrics().horizontalAdvance(QStringLiteral("Serial: closed")));
    statusBar.addPermanentWidget(field);
    return field;
}

} // namespace

LinkHealthFields::LinkHealthFields(QStatusBar& statusBar)
    : QObject(&statusBar), serial_(AddField(statusBar, "SerialHealth")),
      udp_(AddField(statusBar, "UdpHealth")), live_(new ElidedLabel(&statusBar)) {
    live_->setObjectName(QStringLiteral("LiveHealth"));
    // Cut short rather than widen the window; "Live:" and the serial state stay in view.
    live_->SetShortestWidth(
        live_->fontMetrics().horizontalAdvance(QStringLiteral("Live: serial closed")));
    statusBar.addPermanentWidget(live_);
    live_->hide();
    Show(Link::Serial, {});
    Show(Link::Udp, {});
    // A message gets the room: while one shows, the fields take only what their text needs.
    connect(&statusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        for (ElidedLabel* field : {serial_, udp_})
            field->SetSteadyWidth(message.isEmpty() ? SteadyWidth(*field) : 0);
    });
}

namespace {

void ShowIn(QLabel& field, const LinkHealthText& shown) {
    field.setText(shown.text);
    field.setToolTip(shown.toolTip);
    QPalette palette = field.palette();
    const QColor colour = Legible(shown.colour, QApplication::palette(&field));
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        field.setPalette(palette);
    }
}

} // namespace

void LinkHealthFields::Show(Link link, const LinkHealthReport& report, bool replayed) {
    ShowIn(link == Link::Serial ? *serial_ : *udp_,
           replayed ? DescribeReplayedLinkHealth(link, report) : DescribeLinkHealth(link, report));
}

void LinkHealthFields::ShowLive(const LinkHealthReport& serial, const LinkHealthReport& udp) {
    ShowIn(*live_, DescribeLiveLinksBriefly(serial, udp));
    live_->show();
}

void LinkHealthFields::HideLive() {
    live_->hide();
}

const QLabel& LinkHealthFields::LiveField() const {
    return *live_;
}

const QLabel& LinkHealthFields::Field(Link link) const {
    return link == Link::Serial ? *serial_ : *udp_;
}

} // namespace torvane

#include "app/moc_link_health_fields.cpp"
