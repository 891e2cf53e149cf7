#include "StatusBar.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (QLabel*& panel : Panels) {
        // Placed by hand: QStatusBar's own layout would add margins and spacing of its own.
        panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
    }
    Panels[0]->setObjectName(QStringLiteral("StatusPanel0"));
    Panels[1]->setObjectName(QStringLiteral("StatusPanel1"));
    Panels[0]->setText(QStringLiteral("TECLANDIA 1.0"));
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
    Panels[panel]->setText(text);
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    const int panelTop = 2;
    const int panelHeight = height() - panelTop;
    Panels[0]->setGeometry(0, panelTop, CreditPanelWidth, panelHeight);
    Panels[1]->setGeometry(CreditPanelWidth + 2, panelTop, width() - CreditPanelWidth - 2,
                           panelHeight);
}
