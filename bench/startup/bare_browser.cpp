// The bare Qt WebEngine baseline of the start-up benchmarks: one window with one page, an in-memory
// profile, nothing else.
#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QUrl url;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--url="))) {
            url = QUrl(argument.mid(6));
        }
    }
    auto* profile = new QWebEngineProfile(&app);
    QWebEngineView view;
    auto* page = new QWebEnginePage(profile, &view);
    view.setPage(page);
    view.resize(1024, 768);
    view.show();
    page->load(url);
    const int code = app.exec();
    return code;
}
