// A client that draws a new full-window frame each time the display takes one, as a browser playing a video asks of
// a compositor: the first-click benchmark starts a few beside Brantle to keep the compositor busy.
#include <QColor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>

namespace
{

class Busy final : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor::fromHsv(m_frame % 360, 160, 220));
        for (int x = m_frame % 40; x < width(); x += 40) {
            painter.drawLine(x, 0, width() - x, height());
        }
        ++m_frame;
        requestUpdate();
    }

private:
    int m_frame = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Busy window;
    window.setTitle(QStringLiteral("busy"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
