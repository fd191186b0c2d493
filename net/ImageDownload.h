#pragma once

#include <QObject>
#include <QString>

class NetWorkDownloadReplyHolder;

// A picture download into the image folder, cached by address; the caller reads the file on
// success. Null when no request could be made.
NetWorkDownloadReplyHolder* downloadImage(QObject* parent, QString url);
// Where the crop of the picture at path for a width x height widget is kept (always PNG).
QString croppedImageFilePath(const QString& path, int width, int height);
