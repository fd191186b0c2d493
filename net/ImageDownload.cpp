#include "net/ImageDownload.h"

#include "core/AppPaths.h"
#include "core/LazySingleton.h"
#include "net/DownloadLimits.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QtDebug>

NetWorkDownloadReplyHolder* downloadImage(QObject* parent, QString url)
{
    qInfo("downloadImage url:%s", qUtf8Printable(NetWorkDownloadReplyHolder::loggable(url)));
    return LazySingleton<HttpMgr>::instance()->download(parent, url, imageFolderPath(), true,
                                                        DownloadLimits::kImageBytes);
}

QString croppedImageFilePath(const QString& path, int width, int height)
{
    qInfo("croppedImageFilePath imageFilePath:%s, crop_width:%d, crop_height:%d", qUtf8Printable(path), width,
          height);
    return path + QStringLiteral(".%1_%2").arg(width).arg(height);
}
