#pragma once

// Test doubles and helpers shared by the window tests.

#include "SoundCues.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// Records every cue requested, and can look at the window at the moment of the request.
class TRecordingPlayer final : public TSoundPlayer {
public:
    void Play(const std::string& path) noexcept override;

    int Count(TSoundCue cue) const;
    // Cue file names in request order ("TYPE.wav", ...).
    QStringList Names() const;

    std::vector<std::string> Paths;
    std::function<void(const std::string&)> OnPlay;
};

// A settable clock for SetTimeOfDaySource; counts how often it was read.
struct TFakeClock {
    static double Now;
    static int Reads;
    static double Read();
    static void Set(int hours, int minutes, int seconds, int milliseconds = 0);
};

// Closes every error box as soon as it is the active modal window, and records what it showed.
class TBoxCloser : public QObject {
public:
    struct TShown {
        QString Title;
        QString Text;
        QMessageBox::Icon Icon;
    };

    TBoxCloser();
    QList<TShown> Shown;

private:
    void Poll();
    QTimer Timer;
};

// Sends one key press and release to whatever widget has the focus now.
void TypeKey(char c);
void TypeKeys(int count, char c = 'x');
QWidget* FocusWidget();
