#include "shell/promptMessageWidget.h"

#include "core/Clock.h"
#include "shell/promptMessageWidgetForm.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>

namespace {
// The text's room in the toast; not scaled.
const int kTextWidth = 200;
} // namespace

promptMessageWidget::promptMessageWidget(int seconds, QWidget* parent)
    : BaseWidget(parent), ui(new Ui::promptMessageWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    Clock::singleShot(seconds * 1000, this, [this] { close(); });
}

promptMessageWidget::~promptMessageWidget() = default;

void promptMessageWidget::createRasterWindow()
{
    // A toast never holds GL content. As a plain raster window its translucent native window is
    // made without the search through the GL configurations that the other top-level windows need
    // for the web view: milliseconds per toast under software GL.
    const bool forced = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    create();
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, forced);
}

promptMessageWidget* promptMessageWidget::showTextPrompt(const QString& text, QWidget* parent, int seconds)
{
    promptMessageWidget* toast = new promptMessageWidget(seconds, parent);
    toast->scaleWidget(toast, true);
    toast->setElidedText(text);
    toast->moveToScreenCenter();
    toast->createRasterWindow();
    toast->show();
    return toast;
}

promptMessageWidget* promptMessageWidget::showPicturePrompt(const QString& picturePath, QWidget* parent,
                                                            int seconds, QPoint position)
{
    promptMessageWidget* toast = new promptMessageWidget(seconds, parent);
    toast->resize(177, 40);
    toast->scaleWidget(toast, true);
    toast->setPicture(picturePath);
    toast->move(position);
    toast->createRasterWindow();
    toast->show();
    return toast;
}

void promptMessageWidget::setElidedText(QString text)
{
    const QFontMetrics metrics(ui->label->font());
    // Callers may pass texts from outside: never read as markup.
    ui->label->setTextFormat(Qt::PlainText);
    ui->label->setText(metrics.elidedText(text, Qt::ElideRight, kTextWidth, Qt::TextShowMnemonic));
}

void promptMessageWidget::setPicture(QString picturePath)
{
    ui->label->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255,0);"));
    const QPixmap picture(picturePath);
    ui->label->setPixmap(picture.scaled(width(), height(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
