#pragma once

// Catches everything written to the process's stdout and stderr, from any thread or library,
// until Finish() puts them back.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class TOutputCapture {
public:
    TOutputCapture() {
        char name[] = "/tmp/teclandia-output.XXXXXX";
        File = mkstemp(name);
        if (File < 0) {
            throw std::runtime_error("mkstemp failed");
        }
        Name = name;
        std::fflush(stdout);
        std::fflush(stderr);
        SavedOut = dup(STDOUT_FILENO);
        SavedErr = dup(STDERR_FILENO);
        dup2(File, STDOUT_FILENO);
        dup2(File, STDERR_FILENO);
    }

    ~TOutputCapture() {
        Finish();
        unlink(Name.c_str());
    }

    TOutputCapture(const TOutputCapture&) = delete;
    TOutputCapture& operator=(const TOutputCapture&) = delete;

    // Restores stdout and stderr and returns what was written meanwhile.
    std::string Finish() {
        if (File >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            dup2(SavedOut, STDOUT_FILENO);
            dup2(SavedErr, STDERR_FILENO);
            close(SavedOut);
            close(SavedErr);
            close(File);
            File = -1;
        }
        std::ifstream in(Name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string Name;
    int File = -1;
    int SavedOut = -1;
    int SavedErr = -1;
};
