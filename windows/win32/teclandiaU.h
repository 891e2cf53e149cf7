#pragma once

// The main window in plain Win32: lesson selector, model line, five typing fields, result row,
// two buttons and the status bar, built from the design. It holds no exercise logic: it hands
// control events to the exercise and provides the operations through which the exercise changes
// the window.

#include "Exercise.h"
#include "TypingField.h"
#include "Win32Form.h"

#include <array>
#include <functional>
#include <string>

class TForm2;

class TForm1 final : public TWin32Form, public TExerciseView {
public:
    // Created hidden, at the density of the monitor it opens on unless a test names another.
    explicit TForm1(HINSTANCE instance, int dpi = DpiOfMonitor);
    ~TForm1() override;

    // The information window that "Informações" opens; the application owns it.
    void SetInfoWindow(TForm2* form) { Form2 = form; }
    // Or what makes it at the first click, so that starting does not pay for a window that may
    // never be opened.
    void SetInfoWindowMaker(std::function<TForm2*()> maker) { MakeInfoWindow = std::move(maker); }
    // Whether destroying this window ends the message loop (the program's main window does).
    void SetEndsApplication(bool ends) { EndsApplication = ends; }

    // The first and only showing: centred on the screen by its outer size, then activated, which
    // puts the focus on the first control in tab order.
    void ShowCentred();

    const TExercise& Exercise() const { return ExerciseState; }
    HWND Control(std::string_view name) const { return Controls.Handle(name); }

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
    void Edit5Exit(HWND focusGoesTo);
    void Button1Click();
    void Button2Click();

    bool PreTranslate(const MSG& message) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnCommand(int id, int code, HWND from);
    void OnSelectorChange(int code);
    void OnSelectorClosed();
    void OnSettingChange(LPARAM area);
    void OnActivate(bool active, bool minimised);
    void OnMinimising();
    void OnRestoreFocus();
    void GiveFocusBack();
    void OnDestroy();
    void SetUpFields();
    void SetUpSelector();
    HWND Field(int n) const;
    int FieldNumber(HWND window) const;
    void ReportHandlerError(const std::exception& error, HWND focusAfter);

    // The controls, in the order of the design.
    HWND Edit1 = nullptr;
    HWND Label1 = nullptr;
    HWND Button1 = nullptr;
    HWND Edit2 = nullptr;
    HWND ComboBox1 = nullptr;
    HWND Label2 = nullptr;
    HWND Edit3 = nullptr;
    HWND Label4 = nullptr;
    HWND Label5 = nullptr;
    HWND Edit4 = nullptr;
    HWND Edit5 = nullptr;
    HWND Label8 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND Button2 = nullptr;
    HWND Label3 = nullptr;

    // The typing fields' behaviour on Edit1 to Edit5.
    std::array<TTypingField, LineCount> TypingFields;

    TForm2* Form2 = nullptr;
    std::function<TForm2*()> MakeInfoWindow;
    // Where the focus was when the window lost the activation: a control, the window itself, or
    // nothing yet. Minimising takes the focus away before the activation, so it is noted there.
    HWND FocusWhenInactive = nullptr;
    // Minimised, with the focus to hand back once the window is restored and active again.
    bool FocusToRestore = false;
    TExercise ExerciseState;
    // The selector's index at its latest reported change: the list can close on a new entry
    // without reporting a selection change (typed text, then Alt+Down, Enter).
    int ReportedSelectorIndex = -1;
    bool EndsApplication = false;
};
