#pragma once

#include <QObject>
#include <QString>

class NetWorkDownloadReplyHolder;

// A picture download into the image folder, cached by address; the caller reads the file on
// success, and removes it through imageFolderBound() when it does not decode. The folder keeps to
// its bound (kImageFolderBytes): the picture asked for and what was used since stay longest. Null
// when no request could be made.
NetWorkDownloadReplyHolder* downloadImage(QObject* parent, QString url);
// Where the crop of the picture at path for a width x height widget is kept (always PNG).
QString croppedImageFilePath(const QString& path, int width, int height);
