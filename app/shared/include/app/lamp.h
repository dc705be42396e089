// A round indicator lamp: a solid fill with a thin black outline.
#pragma once

#include <QColor>
#include <QWidget>

namespace torvane {

// Lamp colours of the console.
inline const QColor clGreen{0x00, 0x80, 0x00};
inline const QColor clRed{0xFF, 0x00, 0x00};
inline const QColor clLime{0x00, 0xFF, 0x00};
inline const QColor clWhite{0xFF, 0xFF, 0xFF};

class Lamp : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor brushColor READ BrushColor WRITE SetBrushColor)
public:
    explicit Lamp(QWidget* parent = nullptr);

    QColor BrushColor() const { return brush_; }
    void SetBrushColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor brush_ = clWhite;
};

} // namespace torvane
