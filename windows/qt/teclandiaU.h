#pragma once

// The main window: lesson selector, model line, five typing fields, result row, two buttons
// and the status bar. It holds no exercise logic: it hands control events to the exercise and
// provides the operations through which the exercise changes the window.

#include "Exercise.h"

#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class TForm2;
class TStatusBar;
class TTypingField;

class TForm1 : public QWidget, public TExerciseView {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The information window that "Informações" opens; the application owns it.
    void SetInfoWindow(TForm2* form) { Form2 = form; }
    // Or the window makes its own at the first click and keeps it: the information window is not
    // needed for the first frame.
    void MakeInfoWindowOnFirstUse() { MakesInfoWindow = true; }

    // The first and only showing: centred on the primary screen, then activated, which puts the
    // focus on the first control in tab order.
    void ShowCentred();

    // The exercise state, read-only.
    const TExercise& Exercise() const { return ExerciseState; }

    // TExerciseView
    void SetModelLine(std::string_view text) override;
    void ClearLine(int n) override;
    void SetLineEnabled(int n, bool enabled) override;
    void FocusLine(int n) override;
    std::int32_t LineLength(int n) override;
    void SetStatusMessage(std::string_view text) override;
    void SetElapsedText(std::string_view text) override;
    void SetRateText(std::string_view text) override;
    void SetResultVisible(bool visible) override;

    // Control events.
    void ComboBox1Change();
    void EditKeyPress(int n);
    void Edit1KeyPress() { EditKeyPress(1); }
    void Edit2KeyPress() { EditKeyPress(2); }
    void Edit3KeyPress() { EditKeyPress(3); }
    void Edit4KeyPress() { EditKeyPress(4); }
    void Edit5KeyPress() { EditKeyPress(5); }
    void Edit5Exit();
    void Button1Click();
    void Button2Click();

private:
    void CreateControls();
    void SetTabOrder();
    void ConnectEvents();
    TTypingField* Field(int n) const;

    // The controls, in the order of the design.
    TTypingField* Edit1;
    QLabel* Label1;
    QPushButton* Button1;
    TTypingField* Edit2;
    QComboBox* ComboBox1;
    QLabel* Label2;
    TTypingField* Edit3;
    QLabel* Label4;
    QLabel* Label5;
    TTypingField* Edit4;
    TTypingField* Edit5;
    QLabel* Label8;
    TStatusBar* StatusBar1;
    QPushButton* Button2;
    QLabel* Label3;

    TForm2* Form2 = nullptr;
    bool MakesInfoWindow = false;
    std::unique_ptr<TForm2> OwnInfoWindow;
    TExercise ExerciseState;
};
