/*
 * Keeps the fields, the running streamer and the store's channel map in step, with settings_ as
 * the last accepted setting. An edit is checked first, then goes to settings_, the streamer and
 * last the store. The other way, a change the store reports hands its map to the streamer, and the
 * streamer's status reports end in the status bar.
 */
#include "app/stream_panel.h"

#include "app/error_dialog.h"
#include "app/field_problem.h"
#include "app/status_alert.h"
#include "channels/stream_settings.h"
#include "text/utf8.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QStatusBar>

#include <optional>

namespace torvane {
QString StreamStatusText(const StreamStatus& status) {
    const QString target = QStringLiteral("%1:%2").arg(status.host).arg(status.port);
    switch (status.state) {
    case StreamStatus::State::Off:
        return StreamPanel::tr("Telemetry stream off.");
    case StreamStatus::State::LookingUp:
        return StreamPanel::tr("Telemetry stream: looking up %1.").arg(status.host);
    case StreamStatus::State::Streaming:
        return StreamPanel::tr("Streaming telemetry to %1.").arg(target);
    case StreamStatus::State::HostNotFound:
        return StreamPanel::tr("Telemetry stream: host %1 not found; nothing is sent.")
            .arg(status.host);
    case StreamStatus::State::SendFailed:
        return StreamPanel::tr("Telemetry stream to %1 failed: %2.").arg(target, status.detail);
    }
    return {};
}

bool StreamStatusIsProblem(const StreamStatus& status) {
    return status.state == StreamStatus::State::HostNotFound ||
           status.state == StreamStatus::State::SendFailed;
}

StreamPanel::StreamPanel(Widgets widgets, ConsoleSession& session, ChannelMapStore& store)
    : widgets_(widgets), store_(store), streamer_(session) {
    const StreamSettingsReading reading = ReadStreamSettings(store_.Map());
    // Only the first problem is shown; the settings that were read are taken all the same.
    if (!reading.problems.empty())
        ShowStatusAlert(widgets_.statusBar,
                        tr("%1: %2; the default is used.")
                            .arg(QFileInfo(store_.Path()).fileName(),
                                 QString::fromStdString(reading.problems.front())));
    settings_ = reading.settings;
    streamer_.SetChannelMap(store_.Map());
    ShowSettings(settings_);

    // Connected before SetTarget and Start below, so a status they report already reaches the
    // status bar.
    connect(&streamer_, &TelemetryStreamer::StatusChanged, this, &StreamPanel::ShowStatus);
    connect(&store_, &ChannelMapStore::Changed, this,
            [this](const ChannelMap& map) { streamer_.SetChannelMap(map); });
    connect(&widgets_.enable, &QCheckBox::toggled, this,
            [this] { RunGuarded([this] { Apply(); }); });
    for (QLineEdit* field : {&widgets_.host, &widgets_.port})
        connect(field, &QLineEdit::editingFinished, this,
                [this] { RunGuarded([this] { Apply(); }); });

    streamer_.SetTarget(QString::fromStdString(settings_.host), settings_.port);
    if (settings_.enabled)
        streamer_.Start();
}

StreamPanel::~StreamPanel() {
    streamer_.Stop();
}

void StreamPanel::ShowSettings(const StreamSettings& settings) {
    // Without the blocker setChecked would run Apply while host and port still hold the old text.
    // The line edits need none: setText does not emit editingFinished.
    const QSignalBlocker block(widgets_.enable);
    widgets_.enable.setChecked(settings.enabled);
    widgets_.host.setText(QString::fromStdString(settings.host));
    widgets_.port.setText(QString::number(settings.port));
}

void StreamPanel::Apply() {
    StreamSettings wanted = settings_;
    wanted.enabled = widgets_.enable.isChecked();
    const QString host = widgets_.host.text().trimmed();
    const std::optional<std::uint16_t> port = ReadIniPort(Utf8(widgets_.port.text().trimmed()));
    if (!port) {
        // Puts back all three fields, so a change of the check box is undone too when the port
        // beside it is refused.
        ShowSettings(settings_);
        ShowFieldProblem(widgets_.problem, tr("The stream port must be from 1 to 65535."));
        return;
    }
    if (!IsStreamHost(Utf8(host))) {
        ShowSettings(settings_);
        ShowFieldProblem(widgets_.problem,
                         tr("The stream host must be a host name or an address such as "
                            "127.0.0.1."));
        return;
    }
    // Comes before the comparison below, so typing the setting in force again also clears the
    // reason.
    ClearFieldProblem(widgets_.problem);
    wanted.host = Utf8(host);
    wanted.port = *port;
    // editingFinished also comes when Return is pressed on unchanged text; stopping here spares
    // the streamer a restart and the store a needless Set.
    if (wanted == settings_)
        return;
    settings_ = wanted;
    streamer_.SetTarget(host, wanted.port);
    if (wanted.enabled)
        streamer_.Start();
    else
        streamer_.Stop();
    // A copy of the whole current map, so the channels' own entries go back to the store along
    // with the new stream settings.
    ChannelMap map = store_.Map();
    PutStreamSettings(map, settings_);
    // The streamer already runs with the new settings by now; an error here is shown but does not
    // take them back.
    if (const std::optional<QString> error = store_.Set(map))
        ShowStandardError(*error);
}

void StreamPanel::ShowStatus(const StreamStatus& status) {
    if (StreamStatusIsProblem(status))
        ShowStatusAlert(widgets_.statusBar, StreamStatusText(status));
    else
        widgets_.statusBar.showMessage(StreamStatusText(status));
}

} // namespace torvane

#include "app/moc_stream_panel.cpp"
