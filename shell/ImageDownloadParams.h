#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Where and how a downloaded picture goes: the widget (guarded, it may go first), the pictures for
// the start and the failure (our own paths, may be empty), the style-sheet section and whether the
// picture is the background image or the border image.
struct ImageDownloadParams
{
    QPointer<QWidget> widget;
    QString startImagePath;
    QString failureImagePath;
    QString styleSheetSection;
    bool background = false;

    ImageDownloadParams& setWidget(QWidget* w)
    {
        widget = w;
        return *this;
    }
    ImageDownloadParams& setStartImagePath(const QString& path)
    {
        startImagePath = path;
        return *this;
    }
    ImageDownloadParams& setFailureImagePath(const QString& path)
    {
        failureImagePath = path;
        return *this;
    }
    ImageDownloadParams& setStyleSheetSection(const QString& section)
    {
        styleSheetSection = section;
        return *this;
    }
    ImageDownloadParams& setBackground(bool on)
    {
        background = on;
        return *this;
    }
};
