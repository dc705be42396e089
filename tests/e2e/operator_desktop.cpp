/*
 * Puts the real console on a private X display and plays both its operator and its robot.
 * StartDisplay must come first, because the console, xdotool and the screen grabs all need
 * display_; StartConsole then writes config.ini, launches the program and stores its window id in
 * window_, which clicks and grabs aim at. Input goes out through short xdotool runs, and its
 * effect is read as datagrams on robot_. Since xdotool reports nothing about the console's
 * reaction, fixed pauses follow the steps that need time to show.
 */
#include "operator_desktop.h"

#include "test_support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace torvane::testing {
namespace {

// The sanitizer build's options, but for strict string checks: on X, libxkbcommon hands
// strndup() a keymap string that is not terminated, which strndup() allows.
QString ConsoleSanitizerOptions() {
    // For example "strict_string_checks=1:detect_leaks=1" becomes "detect_leaks=1". With the
    // variable unset the list, and so the result, is empty.
    QStringList options =
        QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")).split(u':', Qt::SkipEmptyParts);
    options.removeIf(
        [](const QString& option) { return option.startsWith(u"strict_string_checks"); });
    return options.join(u':');
}

} // namespace

bool DesktopToolsPresent() {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

void OperatorDesktopTest::SetUp() {
    ASSERT_TRUE(DesktopToolsPresent())
        << "Xvfb, openbox and xdotool are needed (scripts/packages.txt)";
    // Bound before the console starts, because the port the system picks here is written into
    // config.ini as the console's target.
    ASSERT_TRUE(robot_.bind(QHostAddress::LocalHost, 0));
    StartDisplay();
    // The robot here on loopback, the console's listen port picked by the system.
    StartConsole(robot_.localPort(), 0);
}

void OperatorDesktopTest::WriteConfig(quint16 robotPort, quint16 listenPort,
                                      const QStringList& moreSettings) {
    // LaunchConsole gives the console this same current directory as its working directory, so
    // both must run without a directory change in between.
    QFile config(QDir::current().filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    QString text = QStringLiteral("[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%1"
                                  "\r\nEditUDPPort_Text=%2\r\nFMain_Left=20\r\nFMain_Top=20\r\n")
                       .arg(robotPort)
                       .arg(listenPort);
    // Added after the arg() calls, so a '%' in a setting is not taken for a placeholder. The lines
    // still belong to [Main], the only section written.
    for (const QString& setting : moreSettings)
        text += setting + QStringLiteral("\r\n");
    config.write(text.toLatin1());
}

void OperatorDesktopTest::LaunchConsole(const QStringList& arguments) {
    // These override what the test inherited: the console must draw on the test's own display, and
    // through Qt's X11 plugin even where the environment names another one.
    console_.Start(QStringLiteral(TORVANE_CONSOLE_PROGRAM), arguments, QDir::currentPath(),
                   {QStringLiteral("DISPLAY=") + display_, QStringLiteral("QT_QPA_PLATFORM=xcb"),
                    QStringLiteral("ASAN_OPTIONS=") + ConsoleSanitizerOptions()});
}

void OperatorDesktopTest::StartConsole(quint16 robotPort, quint16 listenPort,
                                       const QStringList& arguments) {
    WriteConfig(robotPort, listenPort, moreSettings_);
    LaunchConsole(arguments);
    // --sync makes xdotool wait for the window to appear, bounded by the time limit in Xdotool().
    // It prints one id per line and the first is taken; no output leaves window_ empty, which the
    // assertion below reports together with the console's output.
    window_ = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^Torvane$")})
                  .trimmed()
                  .split(u'\n')
                  .value(0);
    ASSERT_FALSE(window_.isEmpty()) << console_.Output().toStdString();
    // Keys() names no window, so key presses go to whatever has the focus. The console has to be
    // active before a test types.
    Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
    ProcessEventsFor(300ms); // the first layout and paint
}

void OperatorDesktopTest::TearDown() {
    // The console goes first, while its display still exists, then the window manager, and the X
    // server last.
    if (console_.Running())
        console_.Stop();
    windowManager_.Stop();
    server_.Stop();
}

void OperatorDesktopTest::StartDisplay() {
    // -displayfd: the server picks a free display number and says which.
    server_.Start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    // The server's messages share this stream, so the pattern accepts only a line made of digits
    // alone: "99" leads to display ":99".
    const QRegularExpressionMatch number = server_.WaitForOutput(
        QRegularExpression(QStringLiteral(R"(^(\d+)\s*$)"), QRegularExpression::MultilineOption));
    ASSERT_TRUE(number.hasMatch()) << server_.Output().toStdString();
    display_ = QLatin1Char(':') + number.captured(1);
    windowManager_.Start(QStringLiteral("openbox"), {}, {},
                         {QStringLiteral("DISPLAY=") + display_});
    // Nothing here tells when openbox is ready, so a fixed pause lets it take charge before the
    // console opens its window.
    ProcessEventsFor(300ms);
}

QString OperatorDesktopTest::Xdotool(const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // This blocks without running the test's event loop; messages sent to robot_ meanwhile wait in
    // its socket for Next(). An xdotool still waiting after 10 seconds fails the test and is
    // killed when `tool` is destroyed.
    EXPECT_TRUE(tool.waitForFinished(10'000)) << arguments.join(u' ').toStdString();
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

QStringList OperatorDesktopTest::VisibleWindows(const QString& title) {
    // Dropping empty parts removes the piece after the last newline, so the list's size is the
    // number of windows, and 0 when none matches.
    return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), title})
        .split(u'\n', Qt::SkipEmptyParts);
}

void OperatorDesktopTest::Screenshot(const QString& name) {
    const QString folder = QString::fromLocal8Bit(qgetenv("TORVANE_OPERATOR_SCREENSHOTS"));
    if (folder.isEmpty())
        return;
    ProcessEventsFor(200ms); // what just changed, drawn
    QProcess shot;
    // The "sh" after the script becomes $0, display_ becomes $1 and the file path $2. Passed this
    // way and quoted in the script, a path with spaces stays whole.
    shot.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                      QStringLiteral("xwd -root -display \"$1\" | convert xwd:- "
                                                     "-crop 760x560+0+0 +repage \"$2\""),
                                      QStringLiteral("sh"), display_,
                                      QDir(folder).filePath(name + QStringLiteral(".png"))});
    EXPECT_TRUE(shot.waitForFinished(10'000));
}

QImage OperatorDesktopTest::WindowImage() {
    ProcessEventsFor(100ms); // what just changed, drawn
    const QString path = QDir::current().filePath(QStringLiteral("window-image.png"));
    // Without this, a failed grab would return the previous call's picture instead of a null
    // image.
    QFile::remove(path);
    QProcess grab;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    grab.setProcessEnvironment(environment);
    grab.start(QStringLiteral("import"), {QStringLiteral("-window"), window_, path});
    EXPECT_TRUE(grab.waitForFinished(10'000));
    return QImage(path);
}

QSize OperatorDesktopTest::WindowSize() {
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral(R"(Geometry: (\d+)x(\d+))"))
            .match(Xdotool({QStringLiteral("getwindowgeometry"), window_}));
    // Without a match the captures are empty and convert to 0, so the caller gets a size of 0 by 0
    // besides the recorded failure.
    EXPECT_TRUE(size.hasMatch());
    return QSize(size.captured(1).toInt(), size.captured(2).toInt());
}

void OperatorDesktopTest::Click(Spot spot) {
    // Move and click share one xdotool run, so the click follows at the new position. Coordinates
    // count from the window's own corner, wherever it is on the screen; button 1 is the left one.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
             QString::number(spot.x), QString::number(spot.y), QStringLiteral("click"),
             QStringLiteral("1")});
    ProcessEventsFor(200ms);
}

std::string OperatorDesktopTest::Next(std::chrono::milliseconds limit) {
    // A datagram already queued is returned without waiting, oldest first. An empty datagram would
    // look the same as none.
    if (!WaitUntil([this] { return robot_.hasPendingDatagrams(); }, limit))
        return {};
    return robot_.receiveDatagram().data().toStdString();
}

void OperatorDesktopTest::Drain() {
    // Removes only what has arrived by now; a message still on its way is left for the following
    // Next().
    while (robot_.hasPendingDatagrams())
        robot_.receiveDatagram();
}

int OperatorDesktopTest::StopsOnly(std::chrono::milliseconds quiet) {
    // A message queued earlier would be taken as the first one, so a test calls Drain() beforehand
    // where old set-points may be waiting.
    const std::string first = Next(kStopWithin);
    EXPECT_EQ(first, kStop) << "no stop within " << kStopWithin.count() << " ms";
    int stops = first == kStop ? 1 : 0;
    // `quiet` starts anew after each message, so the loop ends only after a gap that long. Five
    // stops followed by 1500 ms of silence return 5.
    for (std::string next = Next(quiet); !next.empty(); next = Next(quiet)) {
        EXPECT_EQ(next, kStop) << "moving again after the stop";
        ++stops;
    }
    return stops;
}

} // namespace torvane::testing
