#pragma once

// The main window's status bar: two sunken panels, a fixed credit on the left and the lesson
// hints and feedback messages filling the rest.

#include <QStatusBar>

class QLabel;

class TStatusBar : public QStatusBar {
public:
    explicit TStatusBar(QWidget* parent);

    void SetPanelText(int panel, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* Panels[2];
};
