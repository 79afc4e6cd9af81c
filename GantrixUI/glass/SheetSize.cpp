// SheetSize: the height a sheet's content needs, kept as the sheet's fixed height.
#include "GantrixUI/glass/SheetSize.h"

#include <algorithm>

#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace gantrix
{

namespace
{

/// Fixes its sheet's size again each time the sheet's layout is asked to lay out anew.
class SizeKeeper final : public QObject
{
public:
    SizeKeeper(QWidget *sheet, int width)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_width(width)
    {
        sheet->installEventFilter(this);
        fit();
    }

    void fit() const
    {
        const QSize size(m_width, SheetSize::heightAt(*m_sheet, m_width));
        if (m_sheet->minimumSize() != size || m_sheet->maximumSize() != size) {
            m_sheet->setFixedSize(size);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_sheet && event->type() == QEvent::LayoutRequest) {
            fit();
        }
        return false;
    }

private:
    QWidget *m_sheet;
    int m_width;
};

} // namespace

int SheetSize::heightAt(const QWidget &sheet, int width)
{
    const QLayout *layout = sheet.layout();
    if (layout == nullptr) {
        return sheet.sizeHint().height();
    }
    const int wanted =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    return std::max(wanted, layout->totalMinimumSize().height());
}

void SheetSize::keep(QWidget *sheet, int width)
{
    new SizeKeeper(sheet, width);
}

} // namespace gantrix
