#include "app/fmain.h"

#include "app/anchors.h"
#include "app/app_icon.h"
#include "app/error_dialog.h"
#include "app/lamp.h"
#include "app/sender_filter.h"
#include "app/traffic_log.h"
#include "app/traffic_log_feed.h"
#include "channels/conversions.h"
#include "channels/messages.h"
#include "links/serial_port_names.h"
#include "ui_fmain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QStringListModel>

#include <chrono>
#include <clocale>
#include <stdexcept>

namespace torvane {
namespace {

constexpr std::int32_t kDefaultListenPort = 9632;
constexpr std::uint32_t kHighestPort = 65535;
constexpr std::int32_t kFrameDigits = 8;
constexpr std::int32_t kDefaultAcceleration = 100;
const QSize kDesignClientArea{729, 487}; // the window's client area above the status bar
const QSize kDesignPageControl{728, 360};
const QPoint kDesignPosition{497, 137};
constexpr int kStatusBarHeight = 23;
constexpr int kFontPixels = 12;
constexpr std::chrono::milliseconds kSerialPortListAge{2000};

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

QString Readout(std::int32_t value) { return QString::fromStdString(DecimalText(value)); }

} // namespace

// Holds back readout updates while a chunk is decoded and shows the final state once the
// chunks waiting now are decoded, also when decoding stops with an error. Nothing is painted
// in between, so the operator sees exactly the state after each chunk.
class TFMain::ChunkScope {
public:
    explicit ChunkScope(TFMain& window) : window_(window) { ++window_.chunkDepth_; }
    ~ChunkScope() {
        if (--window_.chunkDepth_ == 0)
            window_.ScheduleShowTelemetry();
    }
    ChunkScope(const ChunkScope&) = delete;
    ChunkScope& operator=(const ChunkScope&) = delete;

private:
    TFMain& window_;
};

TFMain::TFMain(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TFMain>()), IniPropStorage(this) {
    ui_->setupUi(this);
    // The layout description sizes the window; its first place on the screen is set here.
    move(kDesignPosition);
    // "Sans" names no real font here; a condensed face keeps captions within their places.
    QFont::insertSubstitution(QStringLiteral("Sans"), QStringLiteral("DejaVu Sans Condensed"));
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(kFontPixels);
    setFont(font);
    ui_->StatusBar->setFixedHeight(kStatusBarHeight);
    // Labels and check boxes size themselves to their caption in the font actually used.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    for (QCheckBox* box : findChildren<QCheckBox*>())
        box->adjustSize();
    setWindowIcon(AppIcon());
    PrepareTrafficLogView(*ui_->MemoDebug);
    trafficLog_ = new TrafficLogFeed(*ui_->MemoDebug);
    SetUpAnchors();
    ConnectHandlers();

    // "Abort" in the error dialog still runs the shutdown stage of this window.
    SetAbortShutdown([this] { Shutdown(); });
    FormCreate();
    IniPropStorage.SetSessionProperties(QString::fromLatin1(kSessionProperties));
    RunGuarded([this] { IniPropStorage.RestoreSettings(); });
    // A place stored on a screen that is gone must not hide the console.
    BringIntoView(*this);
    UpdateRequiredSender();
}

TFMain::~TFMain() {
    Shutdown();
    SetAbortShutdown({});
}

void TFMain::SetUpAnchors() {
    new Anchors(ui_->PageControl, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge,
                ui_->ClientArea, kDesignClientArea);
    // Pages grow exactly as their page control does.
    new Anchors(ui_->MemoDebug, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge, ui_->PageControl,
                kDesignPageControl);
    new Anchors(ui_->BConfigSet, Qt::TopEdge | Qt::RightEdge, ui_->PageControl,
                kDesignPageControl);
}

void TFMain::ConnectHandlers() {
    const auto guard = [this](void (TFMain::*handler)(QObject*), QObject* sender) {
        return [this, handler, sender] {
            RunGuarded([this, handler, sender] { (this->*handler)(sender); });
        };
    };
    connect(ui_->BOpenSerial, &QPushButton::clicked, this,
            guard(&TFMain::BOpenSerialClick, ui_->BOpenSerial));
    connect(ui_->BCloseSerial, &QPushButton::clicked, this,
            guard(&TFMain::BCloseSerialClick, ui_->BCloseSerial));
    connect(ui_->BSendRaw, &QPushButton::clicked, this,
            guard(&TFMain::BSendRawClick, ui_->BSendRaw));
    connect(ui_->BUDPSend, &QPushButton::clicked, this,
            guard(&TFMain::BUDPSendClick, ui_->BUDPSend));
    connect(ui_->BConfigSet, &QPushButton::clicked, this,
            guard(&TFMain::BConfigSetClick, ui_->BConfigSet));
    connect(ui_->BGo, &QPushButton::clicked, this, guard(&TFMain::BGoClick, ui_->BGo));
    connect(ui_->BStop, &QPushButton::clicked, this, guard(&TFMain::BGoClick, ui_->BStop));
    connect(&Serial, &SerialPortLink::RxData, this, guard(&TFMain::SerialRxData, &Serial));
    connect(&UDP, &UdpLink::Receive, this, guard(&TFMain::UDPReceive, &UDP));

    // A link that closes by itself must not leave its lamp green.
    connect(&Serial, &SerialPortLink::Lost, this, [this] {
        ShowSerialState();
        statusBar()->showMessage(tr("Serial device %1 was lost; the port is closed.")
                                     .arg(Serial.Device()));
    });
    connect(&UDP, &UdpLink::Closed, this, [this] {
        ui_->ShapeUDPState->SetBrushColor(clRed);
        statusBar()->showMessage(tr("The UDP socket closed after a network error."));
    });
    connect(ui_->EditUDPIP, &QLineEdit::textChanged, this, [this] { UpdateRequiredSender(); });
    // What came while "Raw Debug" was checked shows at once when it is cleared.
    connect(ui_->CBRawDebug, &QCheckBox::toggled, trafficLog_, [log = trafficLog_](bool on) {
        if (!on)
            log->Flush();
    });

    for (QWidget* edit : {static_cast<QWidget*>(ui_->EditSendRaw),
                          static_cast<QWidget*>(ui_->EditSendChannel),
                          static_cast<QWidget*>(ui_->EditSendValue)})
        edit->installEventFilter(this);
    ui_->EditSerialName->installEventFilter(this);
}

void TFMain::FormCreate() {
    // Numbers are read and written with "." whatever the regional settings say.
    std::setlocale(LC_NUMERIC, "C");
    SerialChannels = std::make_unique<TChannels>(this, &TFMain::HandleFrame, kFrameDigits);
    UDPChannels = std::make_unique<TChannels>(this, &TFMain::HandleFrame, kFrameDigits);
}

void TFMain::FormShow() {
    ShowSerialState();
    BConfigSetClick(ui_->BConfigSet);
    if (ui_->CBAutoOpen->isChecked())
        BOpenSerialClick(ui_->BOpenSerial);
    const std::int32_t port = ParseIntOr(Utf8(ui_->EditUDPPort->text()), kDefaultListenPort);
    if (static_cast<std::uint32_t>(port) > kHighestPort)
        throw std::range_error("Range check error");
    UDP.ListenOn(static_cast<quint16>(port), QStringLiteral("0.0.0.0"));
    ui_->EditUDPPort->setText(QString::fromStdString(DecimalText(port)));
    ShowUDPState();
}

void TFMain::FormClose() { Serial.ClosePort(); }

void TFMain::FormDestroy() {
    UDPChannels.reset();
    SerialChannels.reset();
}

void TFMain::SaveSettingsOnce() {
    if (settingsSaved_)
        return;
    settingsSaved_ = true;
    IniPropStorage.SaveSettings();
}

void TFMain::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    SaveSettingsOnce();
    RunGuarded([this] { FormDestroy(); });
    Serial.ClosePort();
}

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFMain::closeEvent(QCloseEvent* event) {
    RunGuarded([this] { FormClose(); });
    SaveSettingsOnce();
    event->accept();
}

void TFMain::keyPressEvent(QKeyEvent* event) {
    // Escape reaches the window when the focused control does not take it itself; the log
    // view keeps every key to itself.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        focusWidget() != ui_->MemoDebug) {
        ui_->BStop->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == ui_->EditSendRaw || watched == ui_->EditSendChannel ||
         watched == ui_->EditSendValue)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        RunGuarded([&] { EditSendRawKeyDown(watched, key->key(), key->modifiers()); });
    } else if (event->type() == QEvent::FocusIn && watched == ui_->EditSerialName &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        // The field has the first place in the tab order, so it gets the focus whenever the
        // window is activated; list the ports only when the operator goes to it.
        RefreshSerialPortCompletions();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFMain::RefreshSerialPortCompletions() {
    // Listing the ports walks the system's device tree; do it when the field is used, and not
    // again on every focus change.
    if (serialPortsListed_.isValid() && !serialPortsListed_.hasExpired(kSerialPortListAge.count()))
        return;
    serialPortsListed_.start();
    if (!serialNameCompleter_) {
        serialNameCompleter_ = new QCompleter(this);
        serialNameCompleter_->setModel(new QStringListModel(serialNameCompleter_));
        serialNameCompleter_->setCaseSensitivity(Qt::CaseInsensitive);
        ui_->EditSerialName->setCompleter(serialNameCompleter_);
    }
    static_cast<QStringListModel*>(serialNameCompleter_->model())
        ->setStringList(AvailableSerialPortNames());
}

// ---- Serial link ----

void TFMain::ShowSerialState() {
    ui_->ShapeSerialState->SetBrushColor(Serial.Active() ? clGreen : clRed);
}

void TFMain::BOpenSerialClick(QObject*) {
    Serial.SetDevice(ui_->EditSerialName->text());
    Serial.OpenPort();
    ShowSerialState();
}

void TFMain::BCloseSerialClick(QObject*) {
    Serial.ClosePort();
    ShowSerialState();
}

void TFMain::SerialRxData(QObject*) {
    const std::string chunk = Serial.ReadPending();
    if (chunk.empty())
        return;
    {
        ChunkScope scope(*this);
        SerialChannels->Feed(chunk);
    }
    if (ui_->CBRawDebug->isChecked())
        LogReceivedChunk(chunk);
}

void TFMain::BSendRawClick(QObject*) {
    const std::string raw = Utf8(ui_->EditSendRaw->text());
    if (Serial.Active())
        Serial.WriteText(raw);
    if (UDP.SocketCreated())
        UDP.SendDatagram(raw, TargetAddress());
}

// ---- UDP link ----

QString TFMain::TargetAddress() const {
    return ui_->EditUDPIP->text() + QLatin1Char(':') + ui_->EditUDPSendPort->text();
}

void TFMain::ShowUDPState() {
    ui_->ShapeUDPState->SetBrushColor(UDP.Listening() ? clGreen : clRed);
}

void TFMain::UpdateRequiredSender() {
    requiredSender_ = RequiredSender(ui_->EditUDPIP->text(), LocalBroadcastAddresses());
}

void TFMain::NoteIgnoredDatagram(const UdpLink::Datagram& datagram) {
    ++ignoredDatagrams_;
    statusBar()->showMessage(tr("Ignored %n datagram(s) not sent by UDP Send IP %1; last from %2",
                                nullptr, ignoredDatagrams_)
                                 .arg(ui_->EditUDPIP->text(), datagram.sender.toString()));
}

void TFMain::UDPReceive(QObject*) {
    const UdpLink::Datagram datagram = UDP.ReadDatagram();
    // An empty datagram carries nothing; listening simply goes on.
    if (datagram.payload.empty())
        return;
    if (requiredSender_ && !datagram.sender.isEqual(*requiredSender_,
                                                    QHostAddress::TolerantConversion)) {
        NoteIgnoredDatagram(datagram);
        return;
    }
    {
        ChunkScope scope(*this);
        UDPChannels->Feed(datagram.payload);
    }
    if (ui_->CBRawDebug->isChecked())
        LogReceivedChunk(datagram.payload);
}

// ---- Traffic log ----

void TFMain::AppendTrafficLog(std::string_view text) {
    torvane::AppendTrafficLog(*ui_->MemoDebug, text);
}

void TFMain::LogReceivedChunk(std::string_view chunk) {
    trafficLog_->Append(chunk);
}

// ---- Telemetry ----

void TFMain::HandleFrame(char channel, std::int32_t value, std::int32_t) {
    switch (channel) {
    case 'V':
        BatVoltageRaw = value;
        BatVoltage = value * BatVoltageConv;
        pending_.battery = true;
        if (!ui_->CBComBlinkMute->isChecked()) {
            const QColor shown = pending_.blink.value_or(ui_->ShapeComBlink->BrushColor());
            pending_.blink = shown == clGreen ? clLime : clGreen;
        }
        break;
    case 'M':
        pending_.m0Speed = value;
        break;
    case 'N':
        pending_.m1Speed = value;
        break;
    default:
        return;
    }
    ++framesHandled_;
    if (chunkDepth_ == 0)
        ShowTelemetry();
}

void TFMain::ScheduleShowTelemetry() {
    // Chunks that arrive together are handled in one go: their readouts are set once, before
    // anything is painted.
    if (showTelemetryScheduled_)
        return;
    showTelemetryScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            showTelemetryScheduled_ = false;
            ShowTelemetry();
        },
        Qt::QueuedConnection);
}

void TFMain::ShowTelemetry() {
    if (pending_.battery) {
        ui_->EditBatVoltageRaw->setText(Readout(BatVoltageRaw));
        ui_->EditBatVoltage->setText(QString::fromStdString(FixedTwo(BatVoltage)));
    }
    if (pending_.m0Speed)
        ui_->EditM0Speed->setText(Readout(*pending_.m0Speed));
    if (pending_.m1Speed)
        ui_->EditM1Speed->setText(Readout(*pending_.m1Speed));
    if (pending_.blink)
        ui_->ShapeComBlink->SetBrushColor(*pending_.blink);
    pending_ = {};
}

// ---- Operator commands ----

void TFMain::BGoClick(QObject* sender) {
    std::int32_t speed0 = 0, speed1 = 0;
    std::int32_t acceleration0 = kStopAcceleration, acceleration1 = kStopAcceleration;
    // Stop is the window's cancel button; it sends the stop set-points without reading fields.
    if (!(sender && sender->property("cancel").toBool())) {
        speed0 = ParseIntOr(Utf8(ui_->EditM0SetSpeed->text()), 0);
        speed1 = ParseIntOr(Utf8(ui_->EditM1SetSpeed->text()), 0);
        acceleration0 = ParseIntOr(Utf8(ui_->EditM0SetAcc->text()), kDefaultAcceleration);
        acceleration1 = ParseIntOr(Utf8(ui_->EditM1SetAcc->text()), kDefaultAcceleration);
    }
    UDP.SendDatagram(MotorSetPointCommand(speed0, acceleration0, speed1, acceleration1),
                     TargetAddress());
}

void TFMain::BUDPSendClick(QObject*) {
    const std::string channel = Utf8(ui_->EditSendChannel->text());
    if (channel.empty())
        return;
    SendChannelValue(channel.front(), ParseIntOr(Utf8(ui_->EditSendValue->text()), 0));
}

void TFMain::SendChannelValue(char channel, std::int32_t value) {
    UDP.SendDatagram(ChannelValueCommand(channel, value), TargetAddress());
}

void TFMain::BConfigSetClick(QObject*) {
    BatVoltageConv = ParseReal(Utf8(ui_->EditBatVoltageConv->text()));
    BatVoltageTresh = ParseReal(Utf8(ui_->EditBatVoltageTresh->text()));
}

void TFMain::EditSendRawKeyDown(QObject*, int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        BSendRawClick(ui_->BSendRaw);
}

} // namespace torvane
