// Tests of SheetSize: a sheet's window is fixed at its width and at the height of its content, again as it changes.
#include "GantrixUI/glass/SheetSize.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

/// A block of a fixed height.
QWidget *block(int height)
{
    auto *widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}

} // namespace

TEST(SheetSize, FixesTheWidthAndFollowsTheContentsHeight)
{
    SeamTestSupport::ensureApplication();
    QDialog sheet;
    auto *column = new QVBoxLayout(&sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addWidget(block(40));
    auto *words = new QLabel(QString(QStringLiteral("a sentence that wraps ")).repeated(20));
    words->setWordWrap(true);
    column->addWidget(words);
    SheetSize::keep(&sheet, 400);

    struct Case {
        const char *label;
        int added; ///< the height of a block added first; 0 for none
    };
    const Case cases[] = {{"as made", 0}, {"a row appears", 120}, {"another one", 30}};
    int blocks = 40 + 8; // the first block and the gap under it
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.added > 0) {
            column->addWidget(block(c.added));
            blocks += 8 + c.added;
            sheet.show();
            QCoreApplication::sendPostedEvents();
        }
        // fixed both ways, so no window manager offers to maximise it, with the text wrapped at the width inside
        EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize());
        EXPECT_EQ(sheet.maximumWidth(), 400);
        EXPECT_EQ(sheet.maximumHeight(), 24 + blocks + words->heightForWidth(400 - 48) + 24);
        EXPECT_EQ(sheet.size(), sheet.maximumSize());
    }
    EXPECT_GT(words->heightForWidth(352), 2 * words->fontMetrics().height()) << "the text wraps";
}
