#pragma once

// What the screenshot tests set up alike: a demo sound with its cover on the local service, and
// the three bars laid out the way the main window lays them out.
#include "DemoPictures.h"
#include "DemoSounds.h"
#include "LocalService.h"
#include "media/TuvoMediaManager.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/TuvoWidgetLeft.h"
#include "ui/TuvoWidgetTitle.h"

#include <QGridLayout>

namespace screenshotscene {

// Sound 1, "演示歌曲 1", 30 seconds, with cover 1; the service must already run (the cover's
// address carries its port). False when ffmpeg could not make the sound.
inline bool serveCoveredSound(LocalService* service)
{
    DemoPictures::install(service);
    auto* sounds = new DemoSounds(service);
    const QString sound = sounds->addGeneratedMp3(QStringLiteral("shot.mp3"), 30);
    if (sound.isEmpty()) {
        return false;
    }
    sounds->addSound(
        {1, QStringLiteral("演示歌曲 1"), 30, sound, 1, service->baseUrl() + DemoPictures::coverPath(1)});
    return true;
}

struct Bars
{
    TuvoWidgetTitle* title;
    TuvoWidgetLeft* left;
    TuvoWidgetBottom* bottom;
};

// Title on top, the left column beside an empty grey page, the bottom bar below; the window is
// frameless, 1000 x 650, at origin, and shown.
inline Bars layOutBars(QWidget* window, TuvoMediaManager* media, const QPoint& origin)
{
    window->setStyleSheet(QStringLiteral("QWidget#page{background:#f4f4f4;}"));
    auto* grid = new QGridLayout(window);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    Bars bars{new TuvoWidgetTitle(window), new TuvoWidgetLeft(window), new TuvoWidgetBottom(media, window)};
    bars.left->setFixedWidth(bars.left->width()); // the main window keeps the column at its design width
    auto* page = new QWidget(window);
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    grid->addWidget(bars.title, 0, 0, 1, 2);
    grid->addWidget(bars.left, 1, 0);
    grid->addWidget(page, 1, 1);
    grid->addWidget(bars.bottom, 2, 0, 1, 2);
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->resize(1000, 650);
    window->move(origin);
    window->show();
    return bars;
}

} // namespace screenshotscene
