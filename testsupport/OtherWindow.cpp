// other-window: a window of another program that maps and asks for the keyboard, as a browser starting for a link
// or a dialog does; it stays until the test ends it.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace
{

class Plain final : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::white); }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Plain window;
    window.setTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Another Program"));
    window.resize(320, 240);
    window.show();
    window.requestActivate();
    return app.exec();
}
