// The live view's setting: off until turned on; on, it listens where the fields say and saves
// the setting into channels.ini; an address beyond loopback is taken only after the operator's
// yes, asked once however often the field reports its edit, and a no leaves all as it was; a
// file that opens it without the operator's key listens on loopback and says so.
#include "app/live_view_panel.h"

#include "app/error_dialog.h"
#include "test_support/event_wait.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <gtest/gtest.h>

#include <memory>

namespace torvane::testing {
namespace live_view_panel_test {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A port nothing listens on now.
quint16 FreePort() {
    // Port 0 lets the system pick a free port. The server closes when the function returns, which
    // leaves the number for the panel to listen on.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Holds the widgets the panel works on, without a window around them, and replaces both dialogs,
// error and question, with recorders, so that no test waits for a person.
class LiveViewPanelTest : public ::testing::Test {
protected:
    LiveViewPanelTest() {
        SetErrorPresenter([this](const QString&, const QString& text) {
            errors.push_back(text);
            return ErrorChoice::Ok;
        });
    }
    // The presenter is set through a free function and captures this fixture, so it must be
    // dropped before the fixture goes.
    ~LiveViewPanelTest() override { SetErrorPresenter({}); }

    // Without an argument no file is written, and the panel starts from a channels.ini that does
    // not exist.
    void Build(const QByteArray& file = {}) {
        if (!file.isEmpty()) {
            // The QFile lives only in this block: it is closed, and its content written out,
            // before the store loads the same path.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        store = std::make_unique<ChannelMapStore>(path);
        store->Load(0.01, 10.0);
        panel = std::make_unique<LiveViewPanel>(
            LiveViewPanel::Widgets{enable, address, port, scope, bar}, session, *store,
            [this](const QString& asked, quint16) {
                // Counted before the edit is reported again, so a panel that asked a second time
                // from inside the question would show up in the count.
                ++questions;
                // The field reports its edit again while the question is open.
                emit address.editingFinished();
                lastAsked = asked;
                return answer;
            });
    }
    void Type(QLineEdit& field, const QString& text) {
        field.setText(text);
        // setText does not emit editingFinished, which Qt sends on Return or loss of focus, so the
        // helper emits it by hand.
        emit field.editingFinished();
    }
    // Tries a real connection over loopback and gives up after 3 s. The viewer is local, so the
    // connection ends with the call.
    bool Connects(quint16 at) {
        QWebSocket viewer;
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({QStringLiteral("foxglove.websocket.v1")});
        viewer.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(at)), options);
        return WaitUntil([&] { return viewer.state() == QAbstractSocket::ConnectedState; }, 3s);
    }

    QTemporaryDir dir;
    // Initialised from dir, which must therefore be declared before it.
    QString path = dir.filePath(QStringLiteral("channels.ini"));
    ConsoleSession session;
    QCheckBox enable;
    QLineEdit address;
    QLineEdit port;
    QLabel scope;
    QStatusBar bar;
    std::unique_ptr<ChannelMapStore> store;
    // Declared after the widgets, the session and the store it was given, so it is destroyed
    // before them.
    std::unique_ptr<LiveViewPanel> panel;
    std::vector<QString> errors;
    int questions = 0;
    bool answer = false;
    QString lastAsked;
};

TEST_F(LiveViewPanelTest, OffUntilTurnedOnThenListensWhereTheFieldsSayAndSaves) {
    Build();
    EXPECT_FALSE(enable.isChecked());
    EXPECT_EQ(address.text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port.text(), QStringLiteral("8765"));
    EXPECT_FALSE(panel->View().Serving());
    // Building the panel alone must not write its defaults to disk.
    EXPECT_FALSE(QFile::exists(path));

    const quint16 free = FreePort();
    Type(port, QString::number(free));
    enable.setChecked(true);
    EXPECT_TRUE(panel->View().Serving());
    EXPECT_TRUE(Connects(free));
    EXPECT_TRUE(scope.text().startsWith(QStringLiteral("This machine only")));
    EXPECT_TRUE(ReadFile(path).contains("[live_view]\nenabled=yes\naddress=127.0.0.1\nport=" +
                                        QByteArray::number(free) + "\nopen_to_network=no\n"));
    // 70000 is above 65535, the highest port: one error is shown and the field returns to the last
    // good number.
    Type(port, QStringLiteral("70000"));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(port.text(), QString::number(free));
    EXPECT_EQ(questions, 0);
}

TEST_F(LiveViewPanelTest, AnAddressBeyondLoopbackNeedsTheOperatorsYes) {
    Build();
    const quint16 free = FreePort();
    Type(port, QString::number(free));
    enable.setChecked(true);
    // Taken once the view is on and saved, so that a refused address can be checked to leave the
    // file the same byte for byte.
    const QByteArray before = ReadFile(path);

    answer = false;
    Type(address, QStringLiteral("0.0.0.0"));
    // One question, although the callback reports the edit again while it is open.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(lastAsked, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(address.text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(panel->Settings().openToNetwork);
    EXPECT_EQ(ReadFile(path), before);

    answer = true;
    Type(address, QStringLiteral("0.0.0.0"));
    // The earlier no is not remembered: the same address is asked about anew.
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(panel->Settings().openToNetwork);
    EXPECT_TRUE(panel->View().Serving());
    EXPECT_TRUE(scope.text().startsWith(QStringLiteral("Open to the network")));
    EXPECT_TRUE(ReadFile(path).contains("address=0.0.0.0\n"));
    EXPECT_TRUE(ReadFile(path).contains("open_to_network=yes\n"));

    // Back to loopback: no question, closed to the network again.
    Type(address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(ReadFile(path).contains("open_to_network=no\n"));
    EXPECT_TRUE(scope.text().startsWith(QStringLiteral("This machine only")));
}

TEST_F(LiveViewPanelTest, AFileThatOpensItWithoutTheKeyListensOnLoopback) {
    const quint16 free = FreePort();
    Build("[live_view]\nenabled=yes\naddress=0.0.0.0\nport=" + QByteArray::number(free) + "\n");
    EXPECT_EQ(address.text(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(panel->View().Serving());
    EXPECT_TRUE(Connects(free));
    // The status bar names the very setting that would open the view.
    EXPECT_TRUE(bar.currentMessage().contains(QStringLiteral("open_to_network=yes")));
    EXPECT_EQ(questions, 0);
}

} // namespace live_view_panel_test
} // namespace torvane::testing
