// The live view's setting on the "Config" page: "Live view (Foxglove)" with the address and port
// Foxglove or Lichtblick connect to (session/foxglove_live_view.h). Off by default; kept in
// channels.ini's [live_view] section through the channel map's store, saved as soon as it
// changes. It listens on this machine alone unless the operator opens it to the network: an
// address that is not loopback is taken only once the operator says yes to it, and the group
// says which it is, in red when open.
#pragma once

#include "app/channel_map_store.h"
#include "channels/live_view_settings.h"
#include "session/foxglove_live_view.h"

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStatusBar;

namespace torvane {

class LiveViewPanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QCheckBox& enable;
        QLineEdit& address;
        QLineEdit& port;
        QLabel& scope; // whether it is open to the network, and the viewers connected
        QStatusBar& statusBar;
    };
    // Asks the operator whether to listen on `address`, which is not loopback; a question box
    // unless set (tests answer it themselves).
    using OpenToNetworkQuestion = std::function<bool(const QString& address, quint16 port)>;

    // Takes the setting and the channels from the store's map, follows the map as it changes,
    // and starts serving if it is on. `session` and `store` must outlive the panel.
    LiveViewPanel(Widgets widgets, ConsoleSession& session, ChannelMapStore& store,
                  OpenToNetworkQuestion question = {});
    ~LiveViewPanel() override;

    FoxgloveLiveView& View() { return view_; }
    const LiveViewSettings& Settings() const { return settings_; }

private:
    // Takes the fields as they are now; a port or address that is none is refused in the
    // standard dialog and the one in force is shown again.
    void Apply();
    void Serve();
    void ShowSettings(const LiveViewSettings& settings);
    void ShowScope();

    Widgets widgets_;
    ChannelMapStore& store_;
    FoxgloveLiveView view_;
    LiveViewSettings settings_;
    OpenToNetworkQuestion question_;
    bool asking_ = false;
};

} // namespace torvane
