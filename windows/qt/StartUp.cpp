/*
 * Judges from environment variables whether Qt can start and on which platforms, and swaps in a
 * message handler for the time of that start. CatchStartUpFailure must run before
 * EndStartUpFailureCatch, because it saves the handler that the latter puts back.
 */
#include "StartUp.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

QtMessageHandler PreviousHandler = nullptr;

void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(CannotOpenDisplayMessage, stderr);
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, so the message is flushed before it.
        std::_Exit(1);
    }
    if (PreviousHandler) {
        PreviousHandler(type, context, message);
    }
}

} // namespace

void CatchStartUpFailure() {
    PreviousHandler = qInstallMessageHandler(StartUpMessageHandler);
}

void EndStartUpFailureCatch() {
    qInstallMessageHandler(PreviousHandler);
}

const char* ChosenPlatforms(const char* (*getEnv)(const char* name)) {
    const char* named = getEnv("QT_QPA_PLATFORM");
    const char* display = getEnv("DISPLAY");
    // An empty variable counts as unset: QT_QPA_PLATFORM="" with DISPLAY=":0" still gives
    // "xcb;wayland".
    if ((named && *named) || !display || !*display) {
        return nullptr;
    }
    return "xcb;wayland";
}

bool HasGraphicalDisplay(const char* (*getEnv)(const char* name)) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = getEnv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}
