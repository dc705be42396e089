/*
 * Keeps the live view's setting in force in settings_ and brings the fields, the server and the
 * stored channel map into line with it. An edit goes through Apply, which checks the fields, asks
 * before opening to the network, and then restarts the server and saves. A refused edit changes
 * nothing and puts the fields back from settings_. The constructor takes its setting from the
 * store instead and must fill settings_ before anything is shown or served, because both read it.
 */
#include "app/live_view_panel.h"

#include "app/error_dialog.h"
#include "app/status_alert.h"
#include "channels/stream_settings.h"
#include "text/utf8.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>

#include <optional>

namespace torvane {
namespace {

// What the server listens on: an address written as one, or "localhost".
std::optional<QHostAddress> ListenAddress(const QString& text) {
    // The name needs its own case because setAddress() parses written addresses and looks up no
    // names. It stands for the IPv4 loopback address.
    if (text.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress address;
    if (!address.setAddress(text))
        return std::nullopt;
    return address;
}

// No is the default button, and an answer other than Yes counts as a refusal.
bool AskOpenToNetwork(QWidget* parent, const QString& address, quint16 port) {
    return QMessageBox::question(
               parent, LiveViewPanel::tr("Live view"),
               LiveViewPanel::tr("Listen on %1, port %2?\n\nEvery machine that can reach this "
                                 "one there can then watch the robot's telemetry and what the "
                                 "console sends. Viewers cannot send anything to the robot.")
                   .arg(address)
                   .arg(port),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

LiveViewPanel::LiveViewPanel(Widgets widgets, ConsoleSession& session, ChannelMapStore& store,
                             OpenToNetworkQuestion question)
    : widgets_(widgets), store_(store), view_(session), question_(std::move(question)) {
    if (!question_)
        question_ = [this](const QString& address, quint16 port) {
            return AskOpenToNetwork(widgets_.enable.window(), address, port);
        };
    const LiveViewSettingsReading reading = ReadLiveViewSettings(store_.Map());
    settings_ = reading.settings;
    // Given before Serve() below, so the view knows its channels when the server starts.
    view_.SetChannelMap(store_.Map());
    ShowSettings(settings_);

    // A changed map passes on its channels; settings_ is not read from it again.
    connect(&store_, &ChannelMapStore::Changed, this,
            [this](const ChannelMap& map) { view_.SetChannelMap(map); });
    connect(&view_.Server(), &FoxgloveServer::ClientsChanged, this, [this] { ShowScope(); });
    connect(&widgets_.enable, &QCheckBox::toggled, this,
            [this] { RunGuarded([this] { Apply(); }); });
    // Leaving a field can report an edit although its text is the same; Apply then finds nothing
    // changed and returns.
    for (QLineEdit* field : {&widgets_.address, &widgets_.port})
        connect(field, &QLineEdit::editingFinished, this,
                [this] { RunGuarded([this] { Apply(); }); });
    Serve();
    // After what serving says, so the problem stays in sight.
    if (!reading.problems.empty())
        ShowStatusAlert(widgets_.statusBar,
                        tr("%1: %2; the default is used.")
                            .arg(QFileInfo(store_.Path()).fileName(),
                                 QString::fromStdString(reading.problems.front())));
}

LiveViewPanel::~LiveViewPanel() {
    // Stopped while all members still exist: a change in clients during the stop can call
    // ShowScope, which reads settings_, and that member is destroyed before view_.
    view_.Stop();
}

void LiveViewPanel::ShowSettings(const LiveViewSettings& settings) {
    // Without the block, setChecked() would emit toggled and run Apply while the address and port
    // fields still hold their old text. The line edits need none, as setText() does not emit
    // editingFinished.
    const QSignalBlocker block(widgets_.enable);
    widgets_.enable.setChecked(settings.enabled);
    widgets_.address.setText(QString::fromStdString(settings.address));
    widgets_.port.setText(QString::number(settings.port));
    ShowScope();
}

void LiveViewPanel::ShowScope() {
    // Judged by the setting in force, not by the field, so an address still being typed or refused
    // is not shown as open.
    const bool open = !IsLoopbackAddress(settings_.address);
    QString text = open ? tr("Open to the network") : tr("This machine only");
    if (view_.Serving()) {
        const int viewers = view_.Server().ClientCount();
        text += viewers == 0   ? tr("; no viewer yet")
                : viewers == 1 ? tr("; 1 viewer")
                               : tr("; %1 viewers").arg(viewers);
    }
    widgets_.scope.setStyleSheet(open ? QStringLiteral("color: #C00000; font-weight: bold")
                                      : QString());
    widgets_.scope.setText(text);
    widgets_.scope.adjustSize(); // the page keeps a label at the size of its first text
}

void LiveViewPanel::Apply() {
    LiveViewSettings wanted = settings_;
    wanted.enabled = widgets_.enable.isChecked();
    const QString address = widgets_.address.text().trimmed();
    const std::optional<std::uint16_t> port = ReadIniPort(Utf8(widgets_.port.text().trimmed()));
    if (!port) {
        // The fields are restored before the dialog opens. If the dialog takes the focus and the
        // field reports its edit again, Apply then reads the setting in force and does not
        // complain a second time.
        ShowSettings(settings_);
        ShowStandardError(tr("The live view port must be from 1 to 65535."));
        return;
    }
    if (!ListenAddress(address)) {
        ShowSettings(settings_);
        ShowStandardError(tr("The live view address must be an address of this machine such "
                             "as 127.0.0.1, or 0.0.0.0 for all of them."));
        return;
    }
    wanted.address = Utf8(address);
    wanted.port = *port;
    if (IsLoopbackAddress(wanted.address)) {
        wanted.openToNetwork = false;
    } else if (wanted.address != settings_.address || !settings_.openToNetwork) {
        // Opening is the operator's decision, asked again for each new address. The field
        // leaving focus for the question reports its edit again; that waits for the answer.
        if (asking_)
            return;
        asking_ = true;
        const bool yes = question_(address, wanted.port);
        asking_ = false;
        if (!yes) {
            ShowSettings(settings_);
            return;
        }
        wanted.openToNetwork = true;
    }
    // Returning here keeps the server running, so viewers stay connected when a field is left
    // without a change.
    if (wanted == settings_)
        return;
    settings_ = wanted;
    ShowScope();
    Serve();
    // A copy of the whole map is edited, so its other contents are kept. Saving comes after
    // serving: if it fails, the error is shown and the new setting stays in force.
    ChannelMap map = store_.Map();
    PutLiveViewSettings(map, settings_);
    if (const std::optional<QString> error = store_.Set(map))
        ShowStandardError(*error);
}

void LiveViewPanel::Serve() {
    // Stopping comes first in every case: it is how the view is switched off, and a new address or
    // port needs a fresh start.
    view_.Stop();
    if (settings_.enabled) {
        const QString address = QString::fromStdString(settings_.address);
        const QString where = QStringLiteral("ws://%1:%2").arg(address).arg(settings_.port);
        // The address is dereferenced without a test, so settings_ must hold one that
        // ListenAddress accepts. Apply checks this before it stores an address.
        if (const std::optional<QString> error =
                view_.Start(*ListenAddress(address), settings_.port))
            ShowStatusAlert(widgets_.statusBar,
                            tr("The live view cannot listen on %1: %2.").arg(where, *error));
        else if (!IsLoopbackAddress(settings_.address))
            ShowStatusAlert(widgets_.statusBar,
                            tr("Live view open to the network at %1.").arg(where));
        else
            widgets_.statusBar.showMessage(tr("Live view: Foxglove connects to %1.").arg(where));
    }
    // Refreshed last, because the viewer count is shown only while the server runs and that may
    // just have changed.
    ShowScope();
}

} // namespace torvane

#include "app/moc_live_view_panel.cpp"
