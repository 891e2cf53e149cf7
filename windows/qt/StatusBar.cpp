/*
 * Shows two labels side by side as children of the status bar, which owns them. The constructor
 * gives them their look and first texts but no geometry. That comes from resizeEvent, so the
 * panels follow each change of the bar's size.
 */
#include "StatusBar.h"

#include "Design.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (QLabel*& panel : Panels) {
        // Placed by hand: QStatusBar's own layout would add margins and spacing of its own.
        panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(Design::StatusPanelIndent);
    }
    Panels[0]->setObjectName(QStringLiteral("StatusPanel0"));
    Panels[1]->setObjectName(QStringLiteral("StatusPanel1"));
    for (std::size_t i = 0; i < std::size(Panels); ++i) {
        Panels[i]->setText(QString::fromUtf8(Design::StatusPanels.at(i).Text));
    }
}

// panel must be 0 or 1, an index into Panels.
void TStatusBar::SetPanelText(int panel, const QString& text) {
    Panels[panel]->setText(text);
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    const int panelTop = Design::StatusPanelTop;
    const int panelHeight = height() - panelTop;
    const int creditWidth = Design::StatusPanels[0].Width;
    // The second panel takes what the first and the gap leave: a credit of 200 and a gap of 2 in a
    // bar 500 wide would put it at 202, 298 wide.
    const int messageLeft = creditWidth + Design::StatusPanelGap;
    Panels[0]->setGeometry(0, panelTop, creditWidth, panelHeight);
    Panels[1]->setGeometry(messageLeft, panelTop, width() - messageLeft, panelHeight);
}
