/*
 * Binds pictures to widgets through their style sheets and lets only the newest request for a
 * widget write to it. Each holder takes a rising serial and stores it as a dynamic property on the
 * widget. Every later write first checks that the property still equals the holder's own serial. A
 * holder follows its download's start, success, failure and finish signals and re-emits each one.
 * After finish it deletes itself.
 */
#include "shell/NetworkImageReplyHolder.h"

#include "core/AppPaths.h"
#include "core/FolderBound.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "shell/WidgetImage.h"

#include <QFile>
#include <QVariant>
#include <QtDebug>

namespace {
// Dynamic property on the widget that holds the serial of its newest binding.
const char kBindingProperty[] = "_tuvo_imageBinding";
}

// claimWidget runs in the initialiser, so this holder is the widget's newest binding before any
// signal arrives. With a null download, no slot is connected.
NetworkImageReplyHolder::NetworkImageReplyHolder(QObject* parent, NetWorkDownloadReplyHolder* download,
                                                 const ImageDownloadParams& params)
    : QObject(parent), _download(download), _params(params), _binding(claimWidget(params.widget))
{
    if (download == nullptr) {
        return;
    }
    connect(download, &NetWorkDownloadReplyHolder::signal_onStart, this,
            &NetworkImageReplyHolder::slot_onStart);
    connect(download, &NetWorkDownloadReplyHolder::signal_onFinish, this,
            &NetworkImageReplyHolder::slot_onFinish);
    connect(download, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
            &NetworkImageReplyHolder::slot_onSuccess);
    connect(download, &NetWorkDownloadReplyHolder::signal_onFailure, this,
            &NetworkImageReplyHolder::slot_onFailure);
}

NetworkImageReplyHolder* NetworkImageReplyHolder::downloadImage(QObject* parent, QString url, QWidget* widget,
                                                                QString styleSheetSection, bool background,
                                                                QString failureImagePath,
                                                                QString startImagePath)
{
    qInfo("NetworkImageReplyHolder downloadImage url:%s",
          qUtf8Printable(NetWorkDownloadReplyHolder::loggable(url)));
    const ImageDownloadParams params = ImageDownloadParams()
                                           .setWidget(widget)
                                           .setStartImagePath(startImagePath)
                                           .setFailureImagePath(failureImagePath)
                                           .setStyleSheetSection(styleSheetSection)
                                           .setBackground(background);
    if (url.toLower().startsWith(QLatin1String("http"))) {
        // The leading :: selects the free downloadImage, not this static. The new holder takes its
        // results through the connections made in the constructor.
        return new NetworkImageReplyHolder(parent, ::downloadImage(parent, url), params);
    }
    // The widget is claimed even though nothing is fetched, so an older download still on its way
    // no longer writes to it.
    claimWidget(widget);
    // The address comes from outside: a resource (":/..."), file or relative address is never read.
    qCritical("picture address refused");
    // The failure picture is set only when it exists on disk. Otherwise the widget keeps whatever
    // it shows.
    if (!failureImagePath.isEmpty() && QFile::exists(failureImagePath)) {
        setWidgetImage(widget, styleSheetSection, failureImagePath, background);
    }
    return nullptr;
}

void NetworkImageReplyHolder::bindResourceImage(QWidget* widget, const QString& styleSheetSection,
                                                const QString& resourcePath, bool background)
{
    qInfo("NetworkImageReplyHolder bindResourceImage:%s", qUtf8Printable(resourcePath));
    // Only Qt resource paths are bound. A refused path does not claim the widget, so a pending
    // download may still write to it.
    if (!resourcePath.startsWith(QLatin1String(":/"))) {
        qCritical("not one of the program's pictures");
        return;
    }
    claimWidget(widget);
    setWidgetImage(widget, styleSheetSection, resourcePath, background);
}

void NetworkImageReplyHolder::removeIfUndecodable(const QString& filePath)
{
    // Decoded whole, to a single pixel: a picture that breaks off anywhere does not count. Only
    // crops are held by what shows them, never the download itself.
    if (readScaledImage(filePath, QSize(1, 1)).isNull()) {
        // Removal goes through the image folder's bound. A file that decodes, even to a null-free
        // single pixel, stays in the cache.
        imageFolderBound()->remove(filePath);
    }
}

quint64 NetworkImageReplyHolder::claimWidget(QWidget* widget)
{
    // Serials are process-wide and start at 1. For example, if holder A takes 5 and a later
    // request takes 6, A compares 6 with its own 5 and stops writing.
    static quint64 last = 0;
    ++last;
    if (widget != nullptr) {
        widget->setProperty(kBindingProperty, QVariant::fromValue(last));
    }
    return last;
}

bool NetworkImageReplyHolder::isNewestFor(QWidget* widget) const
{
    // A widget that was never claimed reads 0 from the missing property, and no serial equals 0.
    return widget != nullptr && widget->property(kBindingProperty).value<quint64>() == _binding;
}

void NetworkImageReplyHolder::showOwnImage(const QString& path)
{
    if (!path.isEmpty() && QFile::exists(path) && isNewestFor(_params.widget)) {
        setWidgetImage(_params.widget, _params.styleSheetSection, path, _params.background);
    }
}

void NetworkImageReplyHolder::slot_onStart()
{
    qInfo("slot_onStart...");
    showOwnImage(_params.startImagePath);
    emit signal_onStart();
}

void NetworkImageReplyHolder::slot_onSuccess(QString filePath)
{
    qInfo("signal_onSuccess filePath:%s", qUtf8Printable(filePath));
    if (isNewestFor(_params.widget)) {
        // Any other result counts as shown. Only an undecodable file is dropped and replaced by
        // the failure picture.
        if (bindWidgetImage(_params.widget, _params.styleSheetSection, filePath, _params.background) ==
            WidgetImageResult::Undecodable) {
            // Arrived but cannot be shown (broken, or too large to decode): as if it had failed,
            // and not kept to be tried again.
            imageFolderBound()->remove(filePath);
            showOwnImage(_params.failureImagePath);
        }
    } else {
        qInfo("a newer picture was asked for; this one is dropped");
        // Not shown, but a broken one still goes: no later binding would ever remove it.
        removeIfUndecodable(filePath);
    }
    emit signal_onSuccess(filePath);
}

void NetworkImageReplyHolder::slot_onFailure(int errorCode)
{
    qInfo("slot_onFailure errorCode:%d", errorCode);
    showOwnImage(_params.failureImagePath);
    emit signal_onFailure(errorCode);
}

void NetworkImageReplyHolder::slot_onFinish()
{
    // The finish signal is emitted before deleteLater, so its receivers run while this holder is
    // still alive. Deletion waits for the event loop.
    qInfo("delteLater");
    emit signal_onFinish();
    deleteLater();
}
