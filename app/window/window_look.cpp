#include "app/window_look.h"

#include <QApplication>

#include "app/anchors.h"
#include "app/app_icon.h"
#include "app/once_drawn.h"
#include "app/telemetry_plot.h"
#include "ui_fmain.h"

#include <QCheckBox>
#include <QLabel>

namespace torvane {
namespace {

const QSize kDesignClientArea{729, 487}; // the window's client area above the status bar
const QSize kDesignPageControl{728, 360};
const QPoint kDesignPosition{497, 137};
constexpr int kStatusBarHeight = 23;
constexpr int kFontPixels = 12;

void SetUpAnchors(Ui::TFMain& controls) {
    new Anchors(controls.PageControl, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge,
                controls.ClientArea, kDesignClientArea);
    // Pages grow exactly as their page control does.
    new Anchors(controls.MemoDebug, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge,
                controls.PageControl, kDesignPageControl);
    new Anchors(controls.BConfigSet, Qt::TopEdge | Qt::RightEdge, controls.PageControl,
                kDesignPageControl);
    new Anchors(controls.BAbout, Qt::TopEdge | Qt::RightEdge, controls.PageControl,
                kDesignPageControl);
    new Anchors(controls.PlotTelemetry, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge,
                controls.PageControl, kDesignPageControl);
}

// The plot's controls come after the Data page's own, before the fields above the pages.
void SetUpPlotTabOrder(Ui::TFMain& controls) {
    QWidget* previous = controls.EditM1SetAcc;
    for (QWidget* next : controls.PlotTelemetry->TabOrder()) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    QWidget::setTabOrder(previous, controls.CBAutoOpen);
}

} // namespace

void ApplyDesignFont(QWidget& window) {
    // "Sans" names no real font here; a condensed face keeps captions within their places.
    QFont::insertSubstitution(QStringLiteral("Sans"), QStringLiteral("DejaVu Sans Condensed"));
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(kFontPixels);
    window.setFont(font);
}

DesignPage::DesignPage(QWidget* parent) : QWidget(parent) {
    ApplyDesignFont(*this);
}

void ApplyDesignLook(QMainWindow& window, Ui::TFMain& controls) {
    // The layout description sizes the window; its first place on the screen is set here.
    window.move(kDesignPosition);
    controls.StatusBar->setFixedHeight(kStatusBarHeight);
    // Labels and check boxes size themselves to their caption in the font actually used.
    for (QLabel* label : window.findChildren<QLabel*>())
        label->adjustSize();
    for (QCheckBox* box : window.findChildren<QCheckBox*>())
        box->adjustSize();
    // Decoding the icon's six images and handing them to the window system cost more than any
    // other step before the first frame, which does not show the icon: the program takes it
    // once that frame is drawn, and its dialogs with it.
    RunOnceDrawn(window, [] {
        if (QApplication::windowIcon().isNull())
            QApplication::setWindowIcon(AppIcon());
    });
    SetUpAnchors(controls);
    SetUpPlotTabOrder(controls);
}

} // namespace torvane
