// The console window: owns the links, the decoders and the settings store, and holds every
// handler of the operator's actions and of received data.
#pragma once

#include "app/ini_prop_storage.h"
#include "channels/channels.h"
#include "links/serial_port_link.h"
#include "links/udp_link.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Ui {
class TFMain;
}

class QCompleter;

namespace torvane {

class TrafficLogFeed;

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls, runs FormCreate and restores the stored settings.
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    Ui::TFMain& Controls() { return *ui_; }

    // Lifecycle.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    // The shutdown stage: saves the settings unless a close already did, frees the decoders
    // and closes the serial port. Runs once; also on "Abort" in the error dialog.
    void Shutdown();

    // Handlers. Each may throw; the connections in ConnectHandlers() stop errors there.
    void BOpenSerialClick(QObject* sender);
    void BCloseSerialClick(QObject* sender);
    void BSendRawClick(QObject* sender);
    void BUDPSendClick(QObject* sender);
    void BConfigSetClick(QObject* sender);
    void BGoClick(QObject* sender);
    void EditSendRawKeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
    void SerialRxData(QObject* sender);
    void UDPReceive(QObject* socket);

    // Other methods.
    void ShowSerialState();
    void ShowUDPState();
    void SendChannelValue(char channel, std::int32_t value);
    void AppendTrafficLog(std::string_view text);
    void HandleFrame(char channel, std::int32_t value, std::int32_t marker);
    QString TargetAddress() const;

    double BatVoltageConvValue() const { return BatVoltageConv; }
    double BatVoltageTreshValue() const { return BatVoltageTresh; }
    const TChannels* SerialDecoder() const { return SerialChannels.get(); }
    const TChannels* UDPDecoder() const { return UDPChannels.get(); }
    const UdpLink& UdpComponent() const { return UDP; }
    const SerialPortLink& SerialComponent() const { return Serial; }
    int IgnoredDatagrams() const { return ignoredDatagrams_; }
    // Frames of the shown channels handled since start, for diagnostics and measurements.
    std::uint64_t FramesHandled() const { return framesHandled_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Readouts and the log change once for the chunks handled together, showing the state
    // after the last of them.
    class ChunkScope;
    void ShowTelemetry();
    void ScheduleShowTelemetry();
    void LogReceivedChunk(std::string_view chunk);
    void ConnectHandlers();
    void SetUpAnchors();
    void SaveSettingsOnce();
    void UpdateRequiredSender();
    void NoteIgnoredDatagram(const UdpLink::Datagram& datagram);
    void RefreshSerialPortCompletions();

    std::unique_ptr<Ui::TFMain> ui_;
    SerialPortLink Serial;
    UdpLink UDP;
    torvane::IniPropStorage IniPropStorage;

    double BatVoltageTresh = 0.0;
    double BatVoltageConv = 0.0;
    std::unique_ptr<TChannels> SerialChannels;
    std::unique_ptr<TChannels> UDPChannels;
    double BatVoltage = 0.0;
    std::int32_t BatVoltageRaw = 0;

    // Telemetry waiting to be shown at the end of the chunk being decoded.
    struct PendingReadouts {
        bool battery = false;
        std::optional<std::int32_t> m0Speed;
        std::optional<std::int32_t> m1Speed;
        std::optional<QColor> blink;
    } pending_;
    int chunkDepth_ = 0;
    std::uint64_t framesHandled_ = 0;
    bool showTelemetryScheduled_ = false;
    TrafficLogFeed* trafficLog_ = nullptr; // MemoDebug's child

    std::optional<QHostAddress> requiredSender_;
    int ignoredDatagrams_ = 0;
    QCompleter* serialNameCompleter_ = nullptr;
    QElapsedTimer serialPortsListed_;
    bool shown_ = false;
    bool settingsSaved_ = false;
    bool shutDown_ = false;
};

} // namespace torvane
