// A status bar field that never asks for more room than a few characters: given less than its
// text needs it shows the text cut with "…", so a long text cannot widen the window; its
// tooltip then begins with the whole text.
#pragma once

#include <QLabel>

namespace torvane {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The width the field asks for while its text is shorter, so figures that change length
    // do not shift the fields beside it; 0 for none.
    void SetSteadyWidth(int pixels);
    // The least the field gives way to, so the most telling part of its text stays in view.
    void SetShortestWidth(int pixels);
    // The text as drawn at the present width.
    QString ShownText() const;
    bool Elided() const { return ShownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int steadyWidth_ = 0;
    int shortestWidth_ = 0;
};

} // namespace torvane
