// The program's own entry with one exit path driven from inside, chosen by TUVO_PROBE_EXIT:
// "quit" (the tray menu's quit), "close" (closing the last window) or "update" (after an update).
#include "app/TuvoMain.h"
#include "media/VlcMediaManager.h"
#include "ui/WidgetManager.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

// Libraries stay loaded to the end, so that what they hold at exit keeps a module name that the leak
// checker's suppressions can match (an unloaded module's allocations cannot be suppressed).
extern "C" int dlclose(void*)
{
    return 0;
}

int main(int argc, char** argv)
{
    const QByteArray path = qgetenv("TUVO_PROBE_EXIT");
    const int code = tuvoMain(argc, argv, [path](WidgetManager* hub) {
        // A second player that lives to the end keeps libVLC's plugins loaded, so what they hold at
        // exit stays attributable for the leak checker (unloaded modules cannot be suppressed).
        static VlcMediaManager* const keptLoaded = new VlcMediaManager;
        Q_UNUSED(keptLoaded);
        QTimer::singleShot(300, hub, [hub, path] {
            if (path == "quit") {
                hub->slot_appQuit();
            } else if (path == "close") {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window->isVisible()) {
                        window->close();
                    }
                }
            } else if (path == "update") {
                hub->slot_UpdateAppSuccess();
            }
        });
    });
    // The process status keeps only the low 8 bits on this platform.
    std::printf("tuvoMain returned %d\n", code);
    return code;
}
