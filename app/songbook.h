#pragma once
// Start-up: the application, its two windows in a fixed order, and the message loop.

class TApplication;

// Returns the process's exit code: 0 after a normal run, 1 when start-up failed.
int runSongbook(const char *programName);

// Creates the program's windows in their order: the main window first, then the about dialog,
// which stays hidden.
void createSongbookWindows(TApplication &app);
