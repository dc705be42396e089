/*
 * Remembers the chosen look in an ini file and recolours the running program to match. At
 * construction the control reads the stored look, selects its row and applies it; a later pick is
 * applied first and then written back. Both paths go through ApplyLook, which measures against one
 * snapshot of the system's style and palette shared by the whole process.
 */
#include "app/look_control.h"

#include "app/ini_file.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>

#include <utility>

namespace torvane {
namespace {

constexpr const char* kSection = "Look";
constexpr const char* kKey = "Colours";
constexpr int kLabelWidth = 40;
constexpr int kListWidth = 130;

// What the system gave the program, taken before any look is applied.
struct SystemLook {
    QPalette palette = QApplication::palette();
    QString style = QApplication::style()->name();
};

// The snapshot is taken on the first call and never refreshed, so that call has to come before any
// style or palette is set. ApplyLook makes it its first step; taken later, a return to the
// system's look would bring back the look just applied.
const SystemLook& System() {
    static const SystemLook system;
    return system;
}

IniFile ReadIni(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return IniFile::Parse({});
    const QByteArray bytes = in.readAll();
    return IniFile::Parse(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace

LookChoice StoredLook(const QString& file) {
    const std::optional<std::string> value = ReadIni(file).Value(kSection, kKey);
    if (!value)
        return LookChoice::System;
    return LookChoiceFrom(QString::fromStdString(*value)).value_or(LookChoice::System);
}

QString StoreLook(const QString& file, LookChoice choice) {
    // The file is parsed first and the new value set in the result, so what is written starts from
    // the present contents instead of this one key alone.
    IniFile ini = ReadIni(file);
    ini.SetValue(kSection, kKey, LookChoiceText(choice).toStdString());
    const std::string text = ini.Serialize();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    // The result of the write needs no check: QSaveFile remembers a failed write and commit then
    // returns false, leaving the old file in place.
    out.write(text.data(), static_cast<qint64>(text.size()));
    if (!out.commit())
        return out.errorString();
    return {};
}

void ApplyLook(LookChoice choice) {
    const SystemLook& system = System();
    const QString style = choice == LookChoice::System ? system.style : QStringLiteral("Fusion");
    // Style names are compared without case because a style may report "fusion" for "Fusion".
    // Skipping an equal style spares restyling every widget.
    if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(style));
    // The palette follows the style, since setting a style can bring in that style's own palette.
    const QPalette palette = PaletteFor(choice, system.palette);
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
}

LookControl::LookControl(QWidget& page, const QPoint& place, QStatusBar& bar, QString file)
    : QObject(&page), bar_(bar), file_(std::move(file)), list_(new QComboBox(&page)) {
    auto* label = new QLabel(tr("Look:"), &page);
    label->setObjectName(QStringLiteral("LabelLook"));
    label->move(place.x(), place.y() + 4);
    label->resize(kLabelWidth, label->sizeHint().height());
    list_->setObjectName(QStringLiteral("CBLook"));
    list_->addItem(tr("Follow the system"),
                   QVariant::fromValue(static_cast<int>(LookChoice::System)));
    list_->addItem(tr("Light"), QVariant::fromValue(static_cast<int>(LookChoice::Light)));
    list_->addItem(tr("Dark"), QVariant::fromValue(static_cast<int>(LookChoice::Dark)));
    list_->setToolTip(tr("The window's colours: the system's light or dark theme, or one of "
                         "these whatever the system uses. Kept in %1.")
                          .arg(file_));
    list_->move(place.x() + kLabelWidth, place.y());
    list_->resize(kListWidth, list_->sizeHint().height());
    label->setBuddy(list_);
    const LookChoice stored = StoredLook(file_);
    // The stored value serves as the row number, so the items must be added in the enum's order:
    // Dark is 2, the third row.
    list_->setCurrentIndex(static_cast<int>(stored));
    ApplyLook(stored);
    // Connected only after the stored row is set, so restoring a look does not write the file
    // again.
    connect(list_, &QComboBox::currentIndexChanged, this, &LookControl::Chosen);
}

void LookControl::Chosen(int index) {
    const auto choice = static_cast<LookChoice>(list_->itemData(index).toInt());
    ApplyLook(choice);
    const QString failed = StoreLook(file_, choice);
    if (!failed.isEmpty())
        bar_.showMessage(tr("The look applies, but %1 could not keep it: %2").arg(file_, failed));
}

} // namespace torvane

#include "app/moc_look_control.cpp"
