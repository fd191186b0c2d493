#include "net/ImageDownload.h"

#include "core/AppPaths.h"
#include "core/FolderBound.h"
#include "core/LazySingleton.h"
#include "net/DownloadLimits.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QtDebug>

NetWorkDownloadReplyHolder* downloadImage(QObject* parent, QString url)
{
    qInfo("downloadImage url:%s", qUtf8Printable(NetWorkDownloadReplyHolder::loggable(url)));
    const QString folder = imageFolderPath();
    FolderBound* bound = imageFolderBound();
    // The newest picture asked for: a cached one is the folder's newest until it has been shown.
    bound->use(NetWorkDownloadReplyHolder::cacheFilePath(url, folder));
    NetWorkDownloadReplyHolder* download =
        LazySingleton<HttpMgr>::instance()->download(parent, url, folder, true, DownloadLimits::kImageBytes);
    if (download) {
        // Ahead of the caller's own connections: the folder is trimmed before the picture is read.
        QObject::connect(download, &NetWorkDownloadReplyHolder::signal_onSuccess, bound, &FolderBound::use);
    }
    return download;
}

QString croppedImageFilePath(const QString& path, int width, int height)
{
    qInfo("croppedImageFilePath imageFilePath:%s, crop_width:%d, crop_height:%d", qUtf8Printable(path), width,
          height);
    return path + QStringLiteral(".%1_%2").arg(width).arg(height);
}
