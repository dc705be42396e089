// Binding of window and control properties to keys of the settings file.
#include "app/ini_prop_storage.h"

#include "app/ini_file.h"
#include "channels/ascii_case.h"
#include "channels/conversions.h"
#include "platform/sync_file.h"
#include "text/utf8.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSaveFile>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

namespace {

enum class PropertyKind { Checked, Text, ActivePage, Left, Top, Width, Height };

struct PropertyName {
    PropertyKind kind;
    std::string_view declared;
};

constexpr std::array kPropertyNames = {
    PropertyName{PropertyKind::Checked, "Checked"},
    PropertyName{PropertyKind::Text, "Text"},
    PropertyName{PropertyKind::ActivePage, "ActivePage"},
    PropertyName{PropertyKind::Left, "Left"},
    PropertyName{PropertyKind::Top, "Top"},
    PropertyName{PropertyKind::Width, "Width"},
    PropertyName{PropertyKind::Height, "Height"},
};

// The stored text that selects no page, in any letter case.
constexpr std::string_view kNoPageText = "(null)";

// Dynamic property of a QTabWidget: true while it counts as having no selected page.
constexpr const char* kNoPageMark = "torvaneNoActivePage";

struct StoredProperty {
    QWidget* component;
    PropertyKind kind;
    std::string key;
};

bool Publishes(const QWidget& component, PropertyKind kind) {
    switch (kind) {
    case PropertyKind::Checked:
        return qobject_cast<const QCheckBox*>(&component) != nullptr;
    case PropertyKind::Text:
        return qobject_cast<const QLineEdit*>(&component) != nullptr;
    case PropertyKind::ActivePage:
        return qobject_cast<const QTabWidget*>(&component) != nullptr;
    case PropertyKind::Left:
    case PropertyKind::Top:
    case PropertyKind::Width:
    case PropertyKind::Height:
        return true;
    }
    return false;
}

// The window and its descendants by objectName, each name in UTF-8 once for all the items
// looked up (a hundred-odd widgets, some twenty items at every start and close).
class Components {
public:
    explicit Components(QWidget& form) {
        const QList<QWidget*> children = form.findChildren<QWidget*>();
        named_.reserve(static_cast<std::size_t>(children.size()) + 1);
        named_.emplace_back(Utf8(form.objectName()), &form);
        for (QWidget* child : children)
            named_.emplace_back(Utf8(child->objectName()), child);
    }

    // The window itself, or the first of its descendants with that objectName.
    QWidget* Find(std::string_view name) const {
        for (const auto& [objectName, widget] : named_)
            if (EqualsIgnoringAsciiCase(objectName, name))
                return widget;
        return nullptr;
    }

private:
    std::vector<std::pair<std::string, QWidget*>> named_;
};

std::optional<StoredProperty> ResolveItem(const Components& components, std::string_view item) {
    const std::size_t dot = item.find('.');
    const std::string_view componentName = TrimControls(item.substr(0, dot));
    const std::string_view propertyName = TrimControls(item.substr(dot + 1));
    if (componentName.empty() || propertyName.empty())
        return std::nullopt;
    QWidget* component = components.Find(componentName);
    if (component == nullptr)
        return std::nullopt;
    for (const PropertyName& property : kPropertyNames) {
        if (EqualsIgnoringAsciiCase(property.declared, propertyName) &&
            Publishes(*component, property.kind)) {
            const std::string key =
                Utf8(component->objectName()) + "_" + std::string(property.declared);
            return StoredProperty{component, property.kind, key};
        }
    }
    return std::nullopt;
}

// The items of `list` that name an existing property, in list order.
std::vector<StoredProperty> ResolveSessionProperties(QWidget& form, std::string_view list) {
    const std::string windowPrefix = Utf8(form.objectName()) + ".";
    const Components components(form);
    std::vector<StoredProperty> resolved;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string_view item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        const std::string qualified = item.find('.') == std::string_view::npos
                                          ? windowPrefix + std::string(item)
                                          : std::string(item);
        if (auto property = ResolveItem(components, qualified))
            resolved.push_back(std::move(*property));
    }
    return resolved;
}

// The text the file holds for the property's current value; nullopt when there is nothing
// to store (a page control with no selected page).
std::optional<std::string> ValueText(const StoredProperty& property) {
    QWidget& widget = *property.component;
    switch (property.kind) {
    case PropertyKind::Checked:
        return static_cast<QCheckBox&>(widget).isChecked() ? "1" : "0";
    case PropertyKind::Text:
        return Utf8(static_cast<QLineEdit&>(widget).text());
    case PropertyKind::ActivePage:
        if (QWidget* page = ActivePage(static_cast<QTabWidget&>(widget)))
            return Utf8(page->objectName());
        return std::nullopt;
    case PropertyKind::Left:
        return DecimalText(widget.x());
    case PropertyKind::Top:
        return DecimalText(widget.y());
    case PropertyKind::Width:
        return DecimalText(widget.width());
    case PropertyKind::Height:
        return DecimalText(widget.height());
    }
    return std::nullopt;
}

// What a missing key restores: the current value, so the property stays as it is.
std::string FallbackText(const StoredProperty& property) {
    if (property.kind == PropertyKind::ActivePage)
        return {};
    return ValueText(property).value_or(std::string());
}

void ApplyPage(QWidget& form, QTabWidget& tabs, std::string_view name) {
    if (name.empty())
        return;
    if (EqualsIgnoringAsciiCase(name, kNoPageText)) {
        SetActivePage(tabs, nullptr);
        return;
    }
    SetActivePage(tabs, Components(form).Find(name));
}

// Every text maps to some value, so applying cannot fail.
// Geometry as the file gives it, held to what Qt's rectangles can take: a window at 2147483647
// would overflow their far edge (the window is brought into view afterwards anyway).
int Coordinate(std::string_view text) {
    return std::clamp(ParseIntOr(text, 0), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

int Extent(std::string_view text) {
    return std::clamp(ParseIntOr(text, 0), 0, QWIDGETSIZE_MAX);
}

void Apply(QWidget& form, const StoredProperty& property, std::string_view text) {
    QWidget& widget = *property.component;
    switch (property.kind) {
    case PropertyKind::Checked:
        static_cast<QCheckBox&>(widget).setChecked(ParseIntOr(text, 0) != 0);
        return;
    case PropertyKind::Text:
        static_cast<QLineEdit&>(widget).setText(FromUtf8(text));
        return;
    case PropertyKind::ActivePage:
        ApplyPage(form, static_cast<QTabWidget&>(widget), text);
        return;
    case PropertyKind::Left:
        widget.move(Coordinate(text), widget.y());
        return;
    case PropertyKind::Top:
        widget.move(widget.x(), Coordinate(text));
        return;
    case PropertyKind::Width:
        widget.resize(Extent(text), widget.height());
        return;
    case PropertyKind::Height:
        widget.resize(widget.width(), Extent(text));
        return;
    }
}

struct FileRead {
    bool readable = false;
    std::string bytes; // empty for a file that does not exist
    QString error;
};

FileRead ReadWholeFile(const QString& name) {
    const QFileInfo info(name);
    if (!info.exists())
        return {true, {}, {}};
    if (info.isDir())
        return {false, {}, "it is a folder"};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {false, {}, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, {}, file.errorString()};
    return {true, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), {}};
}

// access() grants root everything, so a file without any write permission bit counts as
// read-only too, as the operator who set it so would expect.
bool IsReadOnly(const QFileInfo& info) {
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

// Writes the file over its old bytes, for a folder where no temporary file can be made, and
// syncs it to the disk before reporting success. A crash or a full disk midway leaves it
// damaged, so this is only the fallback.
QString RewriteInPlace(const QString& name, const std::string& bytes) {
    QFile file(name);
    // Read-write keeps the old bytes until they are overwritten; what is left over is cut off
    // afterwards.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return file.errorString();
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        return file.error() == QFileDevice::NoError ? QString("not all bytes could be written")
                                                    : file.errorString();
    }
    if (!file.resize(size))
        return file.errorString();
    if (const std::optional<QString> failure = platform::SyncToDisk(file))
        return *failure;
    return {};
}

// Replaces the file whole through a temporary file in the same folder, synced to disk before
// it is renamed over the old one; rewrites an existing file in place when the temporary file
// cannot be made. Returns the reason of a failure, or an empty text.
QString ReplaceFile(const QString& name, const std::string& bytes,
                    const IniPropStorage::TemporaryFileOpener& openTemporaryFile) {
    const QFileInfo existing(name);
    if (existing.exists() && IsReadOnly(existing))
        return "the file is read-only";
    QSaveFile file(name);
    if (!openTemporaryFile(file)) {
        if (existing.exists())
            return RewriteInPlace(name, bytes);
        return file.errorString();
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        const QString reason = file.error() == QFileDevice::NoError
                                   ? QString("not all bytes could be written")
                                   : file.errorString();
        return reason; // an uncommitted QSaveFile removes its temporary file
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

bool OpenTemporaryFile(QSaveFile& file) {
    // Buffered, QSaveFile commits a short write (disk full) as if it were whole; unbuffered,
    // the count that write() returns tells.
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QString SaveFailure(const QString& what, const QString& name, const QString& reason) {
    return what + " \"" + name + "\": " + reason;
}

// The smallest client area a restored window gets. Not the design size 729 x 510: an operator
// may keep the console smaller on purpose, and that size must come back as stored; 400 x 300
// still shows the connection fields and lamps along the top and the start of the pages.
constexpr QSize kMinimumRestoredSize(400, 300);
// The height of a title bar whose frame the platform does not know yet (before the window is
// first shown).
constexpr qint64 kAssumedTitleBarHeight = 32;
// How far a title bar may reach past the edge of a screen's available area and still count as
// on it: Windows counts an invisible resize border of up to 8 pixels as part of the frame, so a
// window snapped to the left edge of the screen is stored at Left=-8.
constexpr qint64 kInvisibleBorder = 8;

// A rectangle in 64 bits: stored positions may be anything a 32-bit integer holds, and a
// rectangle of QRect's int coordinates there would overflow.
struct Span {
    qint64 left;
    qint64 top;
    qint64 width;
    qint64 height;
};

bool HoldsTitleBar(const QRect& area, const Span& titleBar) {
    return titleBar.left >= area.left() - kInvisibleBorder &&
           titleBar.top >= area.top() - kInvisibleBorder &&
           titleBar.left + titleBar.width <= area.right() + 1 + kInvisibleBorder &&
           titleBar.top + titleBar.height <= area.bottom() + 1 + kInvisibleBorder;
}

qint64 OverlapArea(const QRect& area, const Span& frame) {
    const qint64 width = std::min<qint64>(area.right() + 1, frame.left + frame.width) -
                         std::max<qint64>(area.left(), frame.left);
    const qint64 height = std::min<qint64>(area.bottom() + 1, frame.top + frame.height) -
                          std::max<qint64>(area.top(), frame.top);
    return width > 0 && height > 0 ? width * height : 0;
}

void MarkNoPage(QTabWidget& tabs) {
    if (tabs.property(kNoPageMark).toBool())
        return;
    tabs.setProperty(kNoPageMark, true);
    // The mark lasts until the operator clicks a tab or another page becomes current.
    auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    auto unmark = [&tabs, connections] {
        tabs.setProperty(kNoPageMark, false);
        for (const auto& connection : *connections)
            QObject::disconnect(connection);
    };
    (*connections)[0] =
        QObject::connect(&tabs, &QTabWidget::tabBarClicked, &tabs, [unmark](int index) {
            if (index >= 0)
                unmark();
        });
    (*connections)[1] = QObject::connect(&tabs, &QTabWidget::currentChanged, &tabs, unmark);
}

} // namespace

IniPropStorage::IniPropStorage(QWidget* form, QString iniFileName, QString iniSection)
    : form_(form), iniFileName_(std::move(iniFileName)), iniSection_(std::move(iniSection)),
      openTemporaryFile_(&OpenTemporaryFile) {}

void IniPropStorage::SetTemporaryFileOpener(TemporaryFileOpener opener) {
    openTemporaryFile_ = opener ? std::move(opener) : TemporaryFileOpener(&OpenTemporaryFile);
}

void IniPropStorage::SetSessionProperties(const QString& list) {
    sessionProperties_ = list;
}

void IniPropStorage::RestoreSettings() {
    const FileRead read = ReadWholeFile(iniFileName_);
    if (!read.readable)
        throw std::runtime_error("Unable to open file \"" + Utf8(iniFileName_) + "\"");
    const IniFile file = IniFile::Parse(read.bytes);
    const std::string section = Utf8(iniSection_);
    for (const StoredProperty& property :
         ResolveSessionProperties(*form_, Utf8(sessionProperties_))) {
        const std::string text = file.Value(section, property.key).value_or(FallbackText(property));
        Apply(*form_, property, TrimControls(text));
    }
}

SettingsSaveResult IniPropStorage::SaveSettings() {
    const FileRead read = ReadWholeFile(iniFileName_);
    if (!read.readable)
        return {SaveFailure("Unable to open file", iniFileName_, read.error)};
    IniFile file = IniFile::Parse(read.bytes);
    const std::string section = Utf8(iniSection_);
    bool stored = false;
    for (const StoredProperty& property :
         ResolveSessionProperties(*form_, Utf8(sessionProperties_))) {
        if (const std::optional<std::string> text = ValueText(property)) {
            file.SetValue(section, property.key, TrimControls(*text));
            stored = true;
        }
    }
    if (!stored)
        return {};
    const QString failure = ReplaceFile(iniFileName_, file.Serialize(), openTemporaryFile_);
    if (!failure.isEmpty())
        return {SaveFailure("Unable to write file", iniFileName_, failure)};
    return {};
}

QWidget* ActivePage(const QTabWidget& tabs) {
    if (tabs.property(kNoPageMark).toBool())
        return nullptr;
    return tabs.currentWidget();
}

void SetActivePage(QTabWidget& tabs, QWidget* page) {
    if (page == nullptr || tabs.indexOf(page) < 0) {
        MarkNoPage(tabs);
        return;
    }
    tabs.setProperty(kNoPageMark, false);
    tabs.setCurrentWidget(page);
}

namespace {

// A rectangle's size from its corners, as QRect::size() means it. A restored position at the
// ends of the int range makes the right edge wrap around, where QRect's own subtraction
// overflows; the sum is taken modulo 2^32 instead, which gives the size that was set.
QSize SizeOf(const QRect& rect) {
    const auto extent = [](int first, int last) {
        return static_cast<int>(static_cast<quint32>(last) - static_cast<quint32>(first) + 1U);
    };
    return {extent(rect.left(), rect.right()), extent(rect.top(), rect.bottom())};
}

} // namespace

void BringIntoView(QWidget& window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || QGuiApplication::primaryScreen() == nullptr)
        return;
    // Far beyond any desktop, yet near enough that Qt's own geometry sums cannot overflow.
    constexpr int kFarthest = 1 << 24;
    if (std::abs(qint64{window.x()}) > kFarthest || std::abs(qint64{window.y()}) > kFarthest)
        window.move(std::clamp(window.x(), -kFarthest, kFarthest),
                    std::clamp(window.y(), -kFarthest, kFarthest));
    // The frame's decoration, as far as the platform knows it before the window is shown.
    const QSize storedSize = SizeOf(window.geometry());
    const QSize decoration = (SizeOf(window.frameGeometry()) - storedSize).expandedTo({0, 0});
    const qint64 titleBarHeight = std::max<qint64>(kAssumedTitleBarHeight, decoration.height());
    const QPoint stored = window.pos();
    QSize size = storedSize.expandedTo(kMinimumRestoredSize);
    const auto frameAt = [&](QPoint position) {
        return Span{position.x(), position.y(), qint64{size.width()} + decoration.width(),
                    qint64{size.height()} + decoration.height()};
    };
    const auto titleBarAt = [&](QPoint position) {
        const Span frame = frameAt(position);
        return Span{frame.left, frame.top, frame.width, titleBarHeight};
    };

    // The screen that holds the title bar, or else the one that shows most of the window.
    const QScreen* home = nullptr;
    for (const QScreen* screen : screens) {
        if (HoldsTitleBar(screen->availableGeometry(), titleBarAt(stored))) {
            home = screen;
            break;
        }
    }
    if (home == nullptr) {
        qint64 mostShown = 0;
        home = QGuiApplication::primaryScreen();
        for (const QScreen* screen : screens) {
            const qint64 shown = OverlapArea(screen->availableGeometry(), frameAt(stored));
            if (shown > mostShown) {
                mostShown = shown;
                home = screen;
            }
        }
    }
    const QRect area = home->availableGeometry();
    size = size.boundedTo((area.size() - decoration).expandedTo({1, 1}));
    QPoint position = stored;
    if (!HoldsTitleBar(area, titleBarAt(stored))) {
        // Wholly onto the screen; a window as large as the screen goes to its top left corner.
        const Span frame = frameAt(stored);
        position = QPoint(static_cast<int>(std::clamp<qint64>(
                              frame.left, area.left(),
                              std::max<qint64>(area.left(), area.right() + 1 - frame.width))),
                          static_cast<int>(std::clamp<qint64>(
                              frame.top, area.top(),
                              std::max<qint64>(area.top(), area.bottom() + 1 - frame.height))));
    }
    if (size != storedSize)
        window.resize(size);
    if (position != stored)
        window.move(position);
}

} // namespace torvane
