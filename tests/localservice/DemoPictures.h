#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

class LocalService;

// Cover and head pictures for the demo data, drawn when the service starts: /media/cover-1.png to
// /media/cover-3.png and /media/avatar.png.
class DemoPictures
{
public:
    static void install(LocalService* service);
    // A PNG of a diagonal gradient between two colours, for tests that need any picture.
    static QByteArray png(int width, int height, const QColor& from, const QColor& to);
    static QString coverPath(int soundId);
    static QString avatarPath();
};
