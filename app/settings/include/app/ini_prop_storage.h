// The settings store: keeps chosen properties of the main window and its controls in the INI
// file "config.ini" of the working directory, section "Main".
#pragma once

#include <QString>

#include <functional>

class QSaveFile;
class QTabWidget;
class QWidget;

namespace torvane {

// The window's stored properties, as a ";"-separated list of "Component.Property" items; an
// item without "." is a property of the window itself.
inline constexpr const char* kSessionProperties =
    "CBAutoOpen.Checked;CBComBlinkMute.Checked;EditSerialName.Text;Height;Left;"
    "PageControl.ActivePage;Top;Width;EditBatVoltageConv.Text;EditBatVoltageTresh.Text;"
    "EditSendChannel.Text;EditSendRaw.Text;EditSendValue.Text;EditUDPIP.Text;EditUDPPort.Text;"
    "EditUDPSendPort.Text;EditStaleTime.Text";

// Binds the listed properties of `form` and its descendants (found by objectName, without
// regard to ASCII letter case) to keys "Component_Property" of the INI file.
//
// Properties, by the kind of component that has them:
//   Checked                  QCheckBox; stored "1" or "0"; any other integer checks the box
//   Text                     QLineEdit; its text as UTF-8
//   ActivePage               QTabWidget; the objectName of the current page
//   Left, Top, Width, Height any widget; position in the parent (for a window, of the outer
//                            frame on the screen) and size (for a window, of the client area)
// Property names, like component names, match without regard to ASCII letter case; the key
// is always spelled as the component and the property are declared.
// What a save came to: an empty error when the file holds the values, otherwise the line that
// says why not, such as: Unable to write file "config.ini": the file is read-only
struct SettingsSaveResult {
    QString error;

    bool Ok() const { return error.isEmpty(); }
};

class IniPropStorage {
public:
    explicit IniPropStorage(QWidget* form, QString iniFileName = "config.ini",
                            QString iniSection = "Main");

    void SetSessionProperties(const QString& list);

    // Applies the stored values; a key missing from the file leaves its property as it is.
    // Throws std::runtime_error("Unable to open file \"<name>\"") when the file exists but
    // cannot be read; nothing is applied then.
    void RestoreSettings();

    // Writes the current values into the file, keeping everything else it holds, and not
    // when nothing is to be stored. The file is replaced whole or not at all, through a
    // temporary file beside it; only where no temporary file can be made (a folder without
    // write access) is an existing file rewritten in place. Reports a file that could not be
    // read or written in its result; prints nothing and never throws.
    [[nodiscard]] SettingsSaveResult SaveSettings();

    // How a save opens its temporary file (the default: QSaveFile::open for writing, without
    // a buffer). Tests stand for a folder where no file can be made with one that fails: root,
    // who runs them here, may create files in any folder. Empty: the default.
    using TemporaryFileOpener = std::function<bool(QSaveFile& file)>;
    void SetTemporaryFileOpener(TemporaryFileOpener opener);

private:
    QWidget* form_;
    QString iniFileName_;
    QString iniSection_;
    QString sessionProperties_;
    TemporaryFileOpener openTemporaryFile_;
};

// The page of `tabs` that counts as selected, or nullptr when none does.
//
// Qt keeps a current page whenever a QTabWidget has pages, so "no page" is a mark on the
// widget: the current page stays on screen but is not stored, until the operator clicks a
// tab or the current page changes.
QWidget* ActivePage(const QTabWidget& tabs);

// Selects `page` when it is one of the pages of `tabs`; otherwise (nullptr included) marks
// `tabs` as having no selected page.
void SetActivePage(QTabWidget& tabs, QWidget* page);

// Makes a restored window usable, whatever the file held: its client area at least 400 x 300
// and its frame no larger than the available area of its screen (the screen that holds its
// title bar, or else the one that shows most of it, or else the primary screen); its title bar
// wholly on that screen, up to the 8 pixels of an invisible frame border. A window whose title
// bar is on a screen keeps its place; any other is moved wholly onto the screen. A window that
// already meets all this is left exactly as it is.
void BringIntoView(QWidget& window);

} // namespace torvane
