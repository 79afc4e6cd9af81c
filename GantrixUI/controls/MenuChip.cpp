// MenuChip: a capsule chip showing the current choice that opens a menu of values.
#include "GantrixUI/controls/MenuChip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/MenuKeys.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"

namespace gantrix
{

namespace
{

constexpr double padding = 10;
constexpr double spacing = 4;
constexpr double minGap = 4;
constexpr double chevron = 9;
constexpr double minHeight = 26;

// The chip's list: Home and End go to its first and last choice, as in any list (a menu that fits on screen
// ignores them otherwise).
class ChipMenu final : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Home && event->key() != Qt::Key_End) {
            QMenu::keyPressEvent(event);
            return;
        }
        QList<QAction *> rows = actions();
        if (event->key() == Qt::Key_End) {
            std::reverse(rows.begin(), rows.end());
        }
        for (QAction *row : rows) {
            if (!row->isSeparator() && row->isEnabled() && row->isVisible()) {
                setActiveAction(row);
                break;
            }
        }
    }
};

QFont chipFont()
{
    QFont font = Font::system12Medium();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

MenuChip::MenuChip(QString title, Model model, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(std::move(title))
    , m_model(std::move(model))
    , m_told(m_model.current())
{
    AccessibleControl::adopt(this);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MenuChip::openMenu);
    resize(sizeHint());
}

MenuChip::~MenuChip() = default;

std::vector<MenuChip::Entry> MenuChip::entries() const
{
    std::vector<Entry> list;
    for (std::size_t s = 0; s < m_model.sections.size(); ++s) {
        const auto &[heading, labels] = m_model.sections[s];
        const int section = static_cast<int>(s);
        if (s > 0) {
            list.push_back(Entry{Entry::Kind::divider, {}, section, 0, false, true});
        }
        if (heading && !labels.empty()) {
            list.push_back(Entry{Entry::Kind::header, *heading, section, 0, false, false});
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const int index = static_cast<int>(i);
            list.push_back(Entry{Entry::Kind::row,
                labels[i],
                section,
                index,
                m_model.isSelected(section, index),
                !m_model.isDisabled(section, index)});
        }
    }
    return list;
}

void MenuChip::choose(int section, int index)
{
    if (section < 0 || static_cast<std::size_t>(section) >= m_model.sections.size() || index < 0
        || static_cast<std::size_t>(index) >= m_model.sections[static_cast<std::size_t>(section)].second.size()
        || m_model.isDisabled(section, index)) {
        return;
    }
    // the host may give new options while it stores the choice: the call runs on a copy
    const std::function<void(int, int)> choice = m_model.choose;
    choice(section, index);
    refresh();
}

void MenuChip::refresh()
{
    updateGeometry();
    update();
    // hosts refresh on every change of theirs; only a new choice is told
    if (const QString now = currentLabel(); now != m_told) {
        m_told = now;
        AccessibleControl::changed(this, Change::value);
    }
}

void MenuChip::openMenu()
{
    if (m_menu) {
        return;
    }
    // shown, never run in a loop of its own: the chip's window may go while it is up, and the menu with it
    auto *menu = new ChipMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // every divider given is drawn: a trailing one and two in a row too
    menu->setSeparatorsCollapsible(false);
    m_menu = menu;
    // the list opens on the current choice, so Return there keeps it
    QAction *current = nullptr;
    for (const Entry &entry : entries()) {
        switch (entry.kind) {
        case Entry::Kind::divider:
            menu->addSeparator();
            break;
        case Entry::Kind::header:
            menu->addSection(entry.text);
            break;
        case Entry::Kind::row: {
            QAction *action = menu->addAction(entry.text);
            action->setCheckable(entry.ticked);
            action->setChecked(entry.ticked);
            action->setEnabled(entry.enabled);
            if (entry.ticked && current == nullptr) {
                current = action;
            }
            connect(action, &QAction::triggered, this, [this, section = entry.section, index = entry.index] {
                choose(section, index);
            });
            break;
        }
        }
    }
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (m_menu == menu) {
            m_menu = nullptr;
            AccessibleControl::changed(this, Change::expanded);
        }
    });
    AccessibleControl::changed(this, Change::expanded);
    menu->popup(mapToGlobal(QPoint(0, height())));
    // the keys go to the current choice, told as the list shows, else to its first row
    if (current != nullptr) {
        menu->setActiveAction(current);
    } else {
        firstItemTakesKeys(menu);
    }
}

void MenuChip::addAccessStates(QAccessible::State &state) const
{
    state.expandable = true;
    state.expanded = m_menu != nullptr;
}

QSize MenuChip::sizeHint() const
{
    const double text = QFontMetricsF(chipFont()).horizontalAdvance(currentLabel());
    const double width = padding + text + spacing + minGap + spacing + chevron + padding;
    return QSize(static_cast<int>(std::ceil(width)),
        static_cast<int>(std::ceil(std::max(minHeight, QFontMetricsF(chipFont()).height()))));
}

bool MenuChip::hitButton(const QPoint &pos) const
{
    return Look::capsule(rect()).contains(QPointF(pos));
}

void MenuChip::keyPressEvent(QKeyEvent *event)
{
    // a combo box: the arrows open its list (Space too, as a click); Return is the window's
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        if (KeyPolicy::isPress(*event)) {
            openMenu();
        }
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void MenuChip::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    ControlPaint::prepare(painter, *this);
    const QRectF bounds = rect();
    ControlPaint::glassCapsule(painter, bounds, scheme);
    const QRectF chevronRect(bounds.right() - padding - chevron, bounds.center().y() - chevron / 2, chevron, chevron);
    Symbol::paint(painter, chevronRect, "chevron.up.chevron.down", Ink::tertiary().resolve(scheme));
    painter.setFont(chipFont());
    painter.setPen(Ink::primary().resolve(scheme));
    const QRectF text(padding, 0, chevronRect.left() - spacing - minGap - padding, bounds.height());
    painter.drawText(text,
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(chipFont()).elidedText(currentLabel(), Qt::ElideRight, text.width()));
    if (hasFocus()) {
        const QRectF inner = bounds.adjusted(1, 1, -1, -1);
        Look::strokeInside(painter, inner, inner.height() / 2, 1.5, env.accent.top.resolve(scheme));
    }
}

} // namespace gantrix
