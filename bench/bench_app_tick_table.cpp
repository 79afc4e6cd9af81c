// The tick table with 10,000 rows: the time of one frame while it scrolls and while the selection moves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "GantrixUI/controls/TickTable.h"
#include "testsupport/QtApplication.h"

namespace
{

using Table = gantrix::TickTable<int>;

struct Fixture {
    std::optional<int> chosen;
    std::unique_ptr<gantrix::TickTableHost<int>> host;
    QImage frame{400, 600, QImage::Format_ARGB32_Premultiplied};

    Fixture()
    {
        testsupport::ensureApplication();
        std::vector<Table::Row> rows;
        rows.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            rows.push_back({i, QStringLiteral("row"), 28});
        }
        Table spec(
            std::move(rows),
            28,
            {},
            0,
            {[this] {
                 return chosen;
             },
                [this](std::optional<int> id) {
                    chosen = id;
                }},
            true,
            std::nullopt,
            [](int) {},
            [](int) {},
            [](int id, QWidget *previous) -> QWidget * {
                auto *label = qobject_cast<QLabel *>(previous);
                if (!label) {
                    label = new QLabel;
                }
                label->setText(QStringLiteral("Row %1").arg(id));
                return label;
            });
        host = std::make_unique<gantrix::TickTableHost<int>>(spec);
        host->resize(frame.size());
        host->show();
    }

    void paint()
    {
        QPainter painter(&frame);
        host->render(&painter);
    }
};

void BM_TickTableScrollFrame(benchmark::State &state)
{
    Fixture fixture;
    QScrollBar *bar = fixture.host->table()->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + 37) % bar->maximum();
        bar->setValue(value);
        fixture.paint();
    }
}
BENCHMARK(BM_TickTableScrollFrame)->Unit(benchmark::kMillisecond);

void BM_TickTableSelectFrame(benchmark::State &state)
{
    Fixture fixture;
    gantrix::TickTableView *table = fixture.host->table();
    for (auto _ : state) {
        QKeyEvent down(QEvent::KeyPress, table->selectedRow() >= 9999 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &down);
        fixture.paint();
    }
}
BENCHMARK(BM_TickTableSelectFrame)->Unit(benchmark::kMillisecond);

void BM_TickTableJumpFrame(benchmark::State &state)
{
    Fixture fixture;
    QScrollBar *bar = fixture.host->table()->verticalScrollBar();
    bool top = false;
    for (auto _ : state) {
        top = !top;
        bar->setValue(top ? 0 : bar->maximum());
        fixture.paint();
    }
}
BENCHMARK(BM_TickTableJumpFrame)->Unit(benchmark::kMillisecond);

} // namespace
