// The rule editor's drawn pieces (the preview strip and the button bar) and its keyboard order helpers.
#include "Brantle/settings/RuleEditorPieces.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace brantle::RuleEditorPieces
{

PreviewBanner::PreviewBanner(QLabel *text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    m_icon = new QLabel;
    m_icon->setFixedSize(16, 16);
    // the symbol is decoration: the sentence beside it says it all
    gantrix::AccessibleMark::hide(m_icon);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
}

void PreviewBanner::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    m_icon->setPixmap(gantrix::Symbol::pixmap("arrow.triangle.branch",
        16,
        env.accent.ink.resolve(env.colorScheme),
        devicePixelRatioF()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, gantrix::Surface::subtle().resolve(env.colorScheme));
}

void SheetBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1),
        gantrix::Surface::hairline().resolve(gantrix::ViewEnv::of(this).colorScheme));
}

std::vector<QWidget *> tabStops(std::initializer_list<QWidget *> parts)
{
    std::vector<QWidget *> stops;
    for (QWidget *part : parts) {
        for (QWidget *child : part->findChildren<QWidget *>()) {
            if ((child->focusPolicy() & Qt::TabFocus) != 0) {
                stops.push_back(child);
            }
        }
    }
    return stops;
}

std::optional<std::size_t> focusedStop(QWidget *part)
{
    const std::vector<QWidget *> stops = tabStops({part});
    const auto found = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    return found == stops.end() ? std::nullopt : std::optional(static_cast<std::size_t>(found - stops.begin()));
}

void refocus(QWidget *rebuilt, std::optional<std::size_t> focused)
{
    const std::vector<QWidget *> stops = tabStops({rebuilt});
    if (focused && !stops.empty()) {
        stops[std::min(*focused, stops.size() - 1)]->setFocus(Qt::TabFocusReason);
    }
}

} // namespace brantle::RuleEditorPieces
