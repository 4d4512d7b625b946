#include "app/songbook.h"

#include "app/Unit1.h"
#include "platform/tapplication.h"

#include <memory>

int runSongbook(const char *programName)
{
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>(programName);
    } catch (...) {
        return 1; // no application, so no box to show it in
    }
    return app->run([&app] { app->createForm<TForm1>(); });
}
