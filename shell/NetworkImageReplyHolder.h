#pragma once

#include "shell/ImageDownloadParams.h"

#include <QObject>
#include <QPointer>
#include <QString>

class NetWorkDownloadReplyHolder;

// Puts a downloaded picture into a widget's style sheet: the start picture when the download
// starts, the picture (cropped to the widget) on success, the failure picture on failure. Only the
// newest binding for a widget writes: a picture that arrives after a later one was asked for is
// not shown, and removed from the cache when it does not decode. Deletes itself after its finish
// signal.
class NetworkImageReplyHolder : public QObject
{
    Q_OBJECT
public:
    NetworkImageReplyHolder(QObject* parent, NetWorkDownloadReplyHolder* download,
                            const ImageDownloadParams& params);

    // url comes from outside: only http(s) is fetched; anything else (a resource path ":/...", a
    // file, a relative path) reads nothing and shows the failure picture. A downloaded picture
    // that does not decode or is too large shows the failure picture too, and is removed from the
    // cache. Null unless a download was started.
    static NetworkImageReplyHolder* downloadImage(QObject* parent, QString url, QWidget* widget,
                                                  QString styleSheetSection, bool background,
                                                  QString failureImagePath, QString startImagePath);
    // One of the program's own pictures, named by our own code, bound at once as the widget's
    // newest binding (a download still on its way no longer replaces it).
    static void bindResourceImage(QWidget* widget, const QString& styleSheetSection,
                                  const QString& resourcePath, bool background);
    // A downloaded picture that is not shown (a newer one was asked for) still leaves the cache
    // when it does not decode or is too large.
    static void removeIfUndecodable(const QString& filePath);

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onSuccess(QString filePath);
    void signal_onFailure(int errorCode);

private slots:
    void slot_onStart();
    void slot_onFinish();
    void slot_onSuccess(QString filePath);
    void slot_onFailure(int errorCode);

private:
    // Makes this the widget's newest binding.
    static quint64 claimWidget(QWidget* widget);
    bool isNewestFor(QWidget* widget) const;
    void showOwnImage(const QString& path);

    QPointer<NetWorkDownloadReplyHolder> _download;
    ImageDownloadParams _params;
    quint64 _binding = 0;
};
