// The area sidebar of a tool window: what each area's tile shows, the tile, and the column of tiles.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "GantrixUI/foundation/Binding.h"

class QShortcut;
class QVariantAnimation;

namespace gantrix
{

class BumpBase;
template<typename Trigger>
class Bump;
class FlowDashes;
class PaintedPart;
class RollingNumber;

/// The busy state of an area: known progress (0 to 1) or an unknown amount. A fraction that is not a number equals
/// nothing.
struct AreaBusy {
    struct Fraction {
        double value = 0;
        bool operator==(const Fraction &) const = default;
    };
    struct Unknown {
        bool operator==(const Unknown &) const = default;
    };

    std::variant<Fraction, Unknown> value;

    static AreaBusy fraction(double f) { return {Fraction{f}}; }
    static AreaBusy unknown() { return {Unknown{}}; }

    bool operator==(const AreaBusy &) const = default;
};

/// One area of a tool, as its sidebar tile shows it.
template<typename ID>
struct FlowArea {
    ID id;
    std::string title;
    std::string symbol;
    std::optional<AreaBusy> busy;
    std::optional<std::int64_t> count; ///< a badge from 1 up
    std::string countSpoken; ///< the count as spoken, used only while a badge shows
    int bumps = 0; ///< each change pulses the icon once
};

/// What a sidebar tile shows and says, apart from the area's identifier.
struct AreaTileLook {
    std::string title;
    std::string symbol;
    std::optional<AreaBusy> busy;
    std::optional<std::int64_t> count;
    std::string countSpoken;
    int bumps = 0;
    bool selected = false;

    /// The width of the busy fill in a 24-wide bar: 24 above 1, else max(f, 0.125) x 24 (not a number: 3).
    static double busyFillWidth(double fraction);
    /// "In progress", "<percent> done", or empty when idle; a fraction that is not finite says "In progress".
    static std::string busyText(const std::optional<AreaBusy> &busy);
    /// The spoken count when a badge shows, else empty.
    static std::string spokenCount(const std::optional<std::int64_t> &count, const std::string &countSpoken);
    /// The busy text and the spoken count, the empty ones left out, joined with ", ".
    std::string accessibleValue() const;
    /// Whether a badge shows.
    bool hasBadge() const { return count && *count >= 1; }
};

/// One tile of the area sidebar: icon square (accent gradient when selected) with its busy bar, which pulses
/// through the kit's bump, and the title with the count as the kit's rolling number.
class AreaTile final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AreaTile)

public:
    explicit AreaTile(QWidget *parent = nullptr);
    ~AreaTile() override;

    /// Shows a new look; a change of `bumps` after the first look pulses the icon.
    void setLook(AreaTileLook look);
    const AreaTileLook &look() const { return m_look; }
    /// The icon square in the tile's coordinates.
    QRectF iconRect() const;
    /// The title and the count side by side (else one above the other).
    bool sideBySide() const;
    QSize sizeHint() const override;
    /// The flowing dashes of unknown progress; none otherwise.
    FlowDashes *dashes() const;
    /// The count of the badge; none without one.
    RollingNumber *count() const { return m_count; }
    /// The icon square's pulse; none before the first look.
    BumpBase *bump() const;

Q_SIGNALS:
    void iconMoved();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// The icon square in its part's coordinates.
    QRectF iconSquare() const;
    QRectF busyRect() const;
    void paintIcon(QPainter &painter, const QRectF &icon) const;
    void paintBusy(QPainter &painter, const QRectF &bar) const;
    void paintTitle(QPainter &painter) const;
    /// The title with the count after it on one line: where the title starts, its width, and their baseline.
    struct TitleLine {
        double left = 0;
        double titleWidth = 0;
        double baseline = 0;
    };
    TitleLine titleLine(const QString &countText) const;
    /// Brings the dashes in line with the look, the environment and the busy bar's fade.
    void followDashes();
    /// Makes, rolls or removes the count as the badge says.
    void followCount();
    /// Places the icon square, the title and the count for the tile's size and look.
    void place();
    /// Repaints the tile and the pieces it draws in.
    void redraw();

    /// Runs the standard spring (or its reduced form) from the look drawn now to the new one.
    void animateLook();

    AreaTileLook m_look;
    bool m_shown = false;
    double m_selectedMix = 0; ///< 0 unselected look, 1 selected look
    double m_busyMix = 0; ///< 0 no busy bar, 1 busy bar shown and the icon lifted
    double m_fromSelected = 0;
    double m_fromBusy = 0;
    QPointer<QVariantAnimation> m_lookAnimation;
    PaintedPart *m_icon;
    PaintedPart *m_title;
    RollingNumber *m_count = nullptr;
    Bump<int> *m_bump = nullptr;
    QPointer<FlowDashes> m_dashes;
};

/// The narrow column of area tiles along a tool window's leading edge, 72 wide. A click or Ctrl+1 to Ctrl+9
/// selects an area; the host owns the selection. With a dock space given, each tile's icon frame in it is
/// reported to `tileFrame`.
class AreaSidebarBase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AreaSidebarBase)

public:
    static constexpr int sidebarWidth = 72; ///< the column width (QWidget already has a width())
    static constexpr QSize iconSize{40, 32};

    explicit AreaSidebarBase(QWidget *parent = nullptr);
    ~AreaSidebarBase() override;

    const std::vector<AreaTile *> &tiles() const { return m_tiles; }

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Shows `looks` in as many tiles; `activate` gets the position of a clicked tile.
    void showLooks(const std::vector<AreaTileLook> &looks, std::function<void(std::size_t)> activate);
    /// The icon frames of the tiles in `space` (the zero rectangle without one).
    QRectF iconFrame(std::size_t position, QWidget *space) const;

    std::function<void(std::size_t)> m_activate;
    std::function<void(std::size_t)> m_reportFrame;

private:
    QVBoxLayout *m_column;
    std::vector<AreaTile *> m_tiles;
    std::vector<QShortcut *> m_shortcuts;
};

/// The area sidebar over the host's identifier type.
template<typename ID>
class AreaSidebar final : public AreaSidebarBase
{
public:
    AreaSidebar(std::vector<FlowArea<ID>> areas,
        Binding<ID> selection,
        QWidget *dockSpace = nullptr,
        std::function<void(const ID &, const QRectF &)> tileFrame = {},
        QWidget *parent = nullptr)
        : AreaSidebarBase(parent)
    {
        m_reportFrame = [this](std::size_t position) {
            if (!m_dockSpace || !m_tileFrame || position >= m_areas.size()) {
                return;
            }
            m_tileFrame(m_areas[position].id, iconFrame(position, m_dockSpace));
        };
        apply(std::move(areas), std::move(selection), dockSpace, std::move(tileFrame));
    }

    /// Takes new areas and a new selection binding.
    void apply(std::vector<FlowArea<ID>> areas,
        Binding<ID> selection,
        QWidget *dockSpace,
        std::function<void(const ID &, const QRectF &)> tileFrame)
    {
        m_areas = std::move(areas);
        m_selection = std::move(selection);
        m_dockSpace = dockSpace;
        m_tileFrame = std::move(tileFrame);
        refresh();
    }

    /// Draws the tiles again from the areas and the host's selection now.
    void refresh()
    {
        const ID selected = m_selection.get();
        std::vector<AreaTileLook> looks;
        for (const FlowArea<ID> &area : m_areas) {
            looks.push_back(
                {area.title, area.symbol, area.busy, area.count, area.countSpoken, area.bumps, area.id == selected});
        }
        showLooks(looks, [this](std::size_t position) {
            if (position < m_areas.size()) {
                // selects even when it already is
                m_selection.set(m_areas[position].id);
                refresh();
            }
        });
    }

private:
    std::vector<FlowArea<ID>> m_areas;
    Binding<ID> m_selection;
    QPointer<QWidget> m_dockSpace;
    std::function<void(const ID &, const QRectF &)> m_tileFrame;
};

} // namespace gantrix
