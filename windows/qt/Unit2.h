#pragma once

// The information window: what happens during an exercise, the web address, a credit line and
// a place-and-date line. Shown modally by the main window; it only closes itself.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TForm2 : public QDialog {
public:
    explicit TForm2(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The controls, in the order of the design.
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label3;
};
