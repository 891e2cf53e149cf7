#pragma once

// Test doubles and helpers shared by the window tests.

#include "SoundCues.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

class QWidget;

// Records every cue requested, and can look at the window at the moment of the request.
class TRecordingPlayer final : public TSoundPlayer {
public:
    void Play(TSoundCue cue) noexcept override;

    int Count(TSoundCue cue) const;
    // Cue file names in request order ("TYPE.wav", ...).
    QStringList Names() const;

    std::vector<TSoundCue> Cues;
    std::function<void(TSoundCue)> OnPlay;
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

// Sends one key press and release to whatever widget has the focus now. With nothing focused
// the key would be lost unseen, so the test fails instead, at the caller's line; false then.
bool TypeKey(char c, std::source_location where = std::source_location::current());
// Stops at the first key that fails.
void TypeKeys(int count, char c = 'x',
              std::source_location where = std::source_location::current());
QWidget* FocusWidget();
