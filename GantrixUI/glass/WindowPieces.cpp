// Window pieces: the overflowing tool row, on-screen watching, row buttons.
#include "GantrixUI/glass/WindowPieces.h"

#include <cmath>
#include <numeric>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QWindow>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

} // namespace

// Built at whatever width it has when created (with no tools it builds nothing); resizeEvent lays
// it out again once a layout gives it a width.
OverflowToolRow::OverflowToolRow(std::vector<Tool> tools, std::vector<Tool> pinned, QWidget *parent)
    : QWidget(parent)
    , m_tools(std::move(tools))
    , m_pinned(std::move(pinned))
{
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
}

double OverflowToolRow::buttonWidth(double textWidth)
{
    // Example: a title 40.2 wide gives 41 + 16 + 6 + 28 = 91.
    return std::ceil(textWidth) + 16 + 6 + 28;
}

double OverflowToolRow::buttonWidth(const QString &title)
{
    return buttonWidth(QFontMetricsF(PillButton::labelFont(false)).horizontalAdvance(title));
}

int OverflowToolRow::fittingCount(const std::vector<double> &tools,
    const std::vector<double> &pinned,
    double more,
    double width)
{
    const auto sum = [](const std::vector<double> &widths) {
        return std::accumulate(widths.begin(), widths.end(), 0.0, [](double total, double w) {
            return total + w + spacing;
        });
    };
    // Each width in a sum carries one spacing after it, the last one included. Example: width 300
    // and one pinned tool of 60 leave 300 - 64 - 8 = 228 for the leading tools.
    double room = width - sum(pinned) - minimumGap;
    // The whole list is tried first, so room for "More" is set aside only when something
    // overflows. Continuing the example: tools 90 and 90 sum to 188 <= 228, so both show.
    if (sum(tools) <= room) {
        return static_cast<int>(tools.size());
    }
    // With tools 90, 90 and 90 (282 > 228) and "More" 80: room 228 - 84 = 144; the first takes 94
    // (50 left), the second needs 94 and ends the count at 1.
    room -= more + spacing;
    int count = 0;
    // A later, narrower tool is never pulled forward, so the shown tools and the menu keep the
    // list's order. A negative room gives 0.
    for (const double w : tools) {
        if (w + spacing > room) {
            break;
        }
        room -= w + spacing;
        ++count;
    }
    return count;
}

void OverflowToolRow::setTools(std::vector<Tool> tools, std::vector<Tool> pinned)
{
    m_tools = std::move(tools);
    m_pinned = std::move(pinned);
    // fittingCount never returns -1, so the next relayout rebuilds the buttons even when the count
    // stays the same.
    m_shown = -1;
    relayout();
    // sizeHint depends on the tools, so the parent layout is told to ask again.
    updateGeometry();
}

QSize OverflowToolRow::sizeHint() const
{
    // The hint asks for room for every tool and pinned tool, while minimumSizeHint lets the row
    // shrink to 0 wide and send every leading tool to the menu.
    double width = minimumGap;
    for (const std::vector<Tool> *list : {&m_tools, &m_pinned}) {
        for (const Tool &tool : *list) {
            width += buttonWidth(tool.title) + spacing;
        }
    }
    return {static_cast<int>(std::ceil(width)), rowHeight};
}

QSize OverflowToolRow::minimumSizeHint() const
{
    return {0, rowHeight};
}

PillButton *OverflowToolRow::makeButton(const Tool &tool)
{
    auto *button = new PillButton(tool.title, false, false, this);
    button->setSymbol(tool.symbol);
    button->setEnabled(tool.enabled);
    // The function is copied into the connection, so the button does not read m_tools, which
    // setTools replaces. An empty function does nothing on click.
    connect(button, &QAbstractButton::clicked, this, [run = tool.run] {
        if (run) {
            run();
        }
    });
    return button;
}

void OverflowToolRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The base handler runs first, so width() below is already the new width.
    relayout();
}

void OverflowToolRow::relayout()
{
    std::vector<double> tools;
    std::vector<double> pinned;
    for (const Tool &tool : m_tools) {
        tools.push_back(buttonWidth(tool.title));
    }
    for (const Tool &tool : m_pinned) {
        pinned.push_back(buttonWidth(tool.title));
    }
    const int shown = fittingCount(tools, pinned, buttonWidth(qs(Copy::Tools::more())), width());
    // Buttons are rebuilt only when the count changes; otherwise they are only moved. m_buttons
    // holds the shown leading tools first and then every pinned tool, and the placement below
    // relies on that order.
    if (shown != m_shown) {
        m_shown = shown;
        // hidden at once: deletion waits for the event loop
        for (PillButton *button : m_buttons) {
            button->hide();
            button->deleteLater();
        }
        m_buttons.clear();
        if (m_more != nullptr) {
            m_more->hide();
            m_more->deleteLater();
            m_more = nullptr;
        }
        for (int i = 0; i < shown; ++i) {
            m_buttons.push_back(makeButton(m_tools[static_cast<std::size_t>(i)]));
        }
        if (shown < static_cast<int>(m_tools.size())) {
            // The menu takes the tools from index `shown` to the end, the ones that got no button.
            m_more = new PillButton(qs(Copy::Tools::more()), false, false, this);
            m_more->setSymbol("ellipsis");
            // The previous menu is deleted before a new one is made, so the row holds at most one.
            delete m_menu;
            m_menu = new QMenu(this);
            std::vector<std::string> names;
            for (std::size_t i = static_cast<std::size_t>(shown); i < m_tools.size(); ++i) {
                const Tool &tool = m_tools[i];
                QAction *item =
                    m_menu->addAction(Symbol::pixmap(tool.symbol, 16, palette().color(QPalette::Text)), tool.title);
                item->setEnabled(tool.enabled);
                connect(item, &QAction::triggered, this, [run = tool.run] {
                    if (run) {
                        run();
                    }
                });
                names.push_back(tool.title.toStdString());
            }
            m_more->setAccessibleName(qs(Copy::Tools::more()));
            // The description names the titles of the tools hidden in the menu.
            m_more->setAccessibleDescription(qs(Copy::Tools::holds(names)));
            connect(m_more, &QAbstractButton::clicked, this, [this] {
                // The menu opens under the button's bottom-left corner, in global coordinates.
                m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
            });
        }
        for (const Tool &tool : m_pinned) {
            m_buttons.push_back(makeButton(tool));
        }
    }
    // leading tools and "More" from the left, the pinned tools against the right edge
    const auto place = [this](QWidget *button, double x) {
        const QSize hint = button->sizeHint();
        // A button taller than the row is cut to the row's height. Each button is centred
        // vertically; a hint 24 high gives y = (30 - 24) / 2 = 3.
        const int h = std::min(hint.height(), rowHeight);
        button->setGeometry(static_cast<int>(std::lround(x)), (rowHeight - h) / 2, hint.width(), h);
        button->show();
    };
    double x = 0;
    for (int i = 0; i < m_shown; ++i) {
        place(m_buttons[static_cast<std::size_t>(i)], x);
        x += m_buttons[static_cast<std::size_t>(i)]->sizeHint().width() + spacing;
    }
    if (m_more != nullptr) {
        place(m_more, x);
    }
    double right = width();
    // Walking from the back and stopping m_shown entries short of the front visits only the pinned
    // buttons, the last one against the right edge. Example: width 300 with pinned widths 60 and
    // 50 puts the second at 250 and the first at 186.
    for (auto button = m_buttons.rbegin(); button != m_buttons.rend() - m_shown; ++button) {
        right -= (*button)->sizeHint().width();
        place(*button, right);
        right -= spacing;
    }
}

// Parented to `view`, so it goes when the view goes. The filter on the view catches ParentChange,
// which can move it into another window.
OnScreen::OnScreen(QWidget *view, std::function<void(bool)> changed)
    : QObject(view)
    , m_view(view)
    , m_changed(std::move(changed))
{
    view->installEventFilter(this);
    attach();
}

OnScreen::~OnScreen() = default;

void OnScreen::attach()
{
    // The previous window and handle are let go before the new ones are watched. The QPointer
    // fields turn null if those objects are deleted.
    if (m_window != nullptr) {
        m_window->removeEventFilter(this);
    }
    if (m_handle != nullptr) {
        m_handle->removeEventFilter(this);
    }
    m_window = m_view != nullptr ? m_view->window() : nullptr;
    m_handle = nullptr;
    if (m_window != nullptr) {
        m_window->installEventFilter(this);
        // A window not yet shown may have no native window; the Show or WinIdChange case below
        // then attaches again, so Expose events start to arrive.
        if (QWindow *handle = m_window->windowHandle()) {
            m_handle = handle;
            handle->installEventFilter(this);
        }
    }
    // No value given: visibility is worked out from the current state.
    report(std::nullopt);
}

bool OnScreen::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_view) {
            attach();
        }
        break;
    case QEvent::Close:
        if (watched == m_window) {
            // Closing tells false whatever state the window reports.
            report(false);
        }
        break;
    case QEvent::Show:
    case QEvent::WinIdChange:
        if (watched == m_window && m_handle == nullptr) {
            attach();
            break;
        }
        report(std::nullopt);
        break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        report(std::nullopt);
        break;
    default:
        break;
    }
    return false;
}

void OnScreen::report(std::optional<bool> value)
{
    // Checking that the view still sits in m_window covers the time between a reparenting and the
    // next attach.
    const bool visible = value.value_or(m_window != nullptr && m_view != nullptr && m_view->window() == m_window
        && m_window->isVisible() && !m_window->isMinimized() && m_window->windowHandle() != nullptr
        && m_window->windowHandle()->isExposed());
    // Only changes are told. m_last starts false, so a view that is never on screen never calls
    // its host.
    if (visible == m_last) {
        return;
    }
    m_last = visible;
    // told later, never in the middle of the layout or event that changed it
    QMetaObject::invokeMethod(
        this,
        [this, visible] {
            // The queued call carries its own value, so two quick changes are told in order. It is
            // posted to this object, so it is dropped if the watcher is deleted first.
            if (m_changed) {
                m_changed(visible);
            }
        },
        Qt::QueuedConnection);
}

QWidget *onScreen(QWidget *view, std::function<void(bool)> changed)
{
    // Owned by `view` through Qt's parenting; `view` is returned so the call can sit inside an
    // expression.
    new OnScreen(view, std::move(changed));
    return view;
}

RowIconButton::RowIconButton(std::string symbol,
    const QString &label,
    bool enabled,
    std::function<void()> action,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
{
    // The fixed 24 x 24 square matches sizeHint and the circle of radius 12 around (12, 12) that
    // hitButton uses.
    setFixedSize(24, 24);
    setToolTip(label);
    setAccessibleName(label);
    setEnabled(enabled);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

// The pixel's centre must lie within 12 of (12, 12). Corner (0, 0) is about 16.3 away and misses;
// (12, 0) is 11.5 away and hits.
bool RowIconButton::hitButton(const QPoint &pos) const
{
    // the circle is the click shape
    return std::hypot(pos.x() + 0.5 - 12, pos.y() + 0.5 - 12) <= 12;
}

void RowIconButton::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted after it: the circle, the symbol and the focus
    // ring.
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Surface::subtle().resolve(env.colorScheme));
    painter.drawEllipse(QRectF(rect()));
    // The 11-point symbol square starts at 6.5, so its centre is 6.5 + 5.5 = 12, the circle's
    // centre.
    Symbol::paint(painter, QRectF(6.5, 6.5, 11, 11), m_symbol, Ink::secondary().resolve(env.colorScheme));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        // A 2-wide pen on a rectangle inset by 1 keeps the ring's stroke inside the widget.
        painter.setPen(QPen(env.accent.top.resolve(env.colorScheme), 2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace gantrix
