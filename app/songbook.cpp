#include "app/songbook.h"

#include "about/about.h"
#include "app/Unit1.h"
#include "platform/tapplication.h"

#include <memory>

void createSongbookWindows(TApplication &app)
{
    app.createForm<TForm1>();
    app.createForm<TAboutBox>();
}

int runSongbook(const char *programName)
{
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>(programName);
    } catch (...) {
        return 1; // no application, so no box to show it in
    }
    // The desktop file it is launched from; on Wayland also the windows' app_id, which links
    // them to the launcher and its icon.
    TApplication::setDesktopFileName(QStringLiteral("org.example.songbook"));
    return app->run([&app] { createSongbookWindows(*app); });
}
