// ChoiceTile: one picker choice with its icon, profile badge, title, digit and focus or pick marks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QIcon>

#include "BrantleCore/Browsers.h"
#include "GantrixUI/foundation/ControlAccess.h"

namespace brantle
{

/// One choice of the picker: the application's icon (with a round badge for a profile), its title on up to two
/// lines, the application's name below a profile, and the choice's digit in the corner. Focus, hover and the mark
/// of a picked choice are drawn by the tile itself; a click runs `action`. The keyboard's highlight is the tile
/// assistive technology reads as focused and selected.
class ChoiceTile final : public QAbstractButton, public gantrix::AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceTile)

public:
    static constexpr int width = 112;
    static constexpr int iconSide = 44;
    static constexpr int textWidth = 104;
    static constexpr double radius = 10;
    static constexpr double badgeSide = 18;
    /// How much a picked tile grows, and how far the others fade.
    static constexpr double chosenScale = 1.06;
    static constexpr double fadedOpacity = 0.35;

    ChoiceTile(Browsers::Choice choice,
        std::optional<int> number,
        QIcon icon,
        std::function<void()> action,
        QWidget *parent = nullptr);

    /// The digit shown on the tile at `index`: index + 1 for the first nine, none after.
    static std::optional<int> number(int index);
    /// The scale and the opacity of the tile at `index` once `chosen` is marked.
    static double scale(std::optional<int> chosen, int index);
    static double opacity(std::optional<int> chosen, int index);
    /// The letter on a profile's badge: the first character of its title, upper-cased; empty for an empty title.
    static QString badgeLetter(const std::string &title);
    /// The second line: the application's name under a profile, else one blank so every tile has the same rows.
    static QString subtitle(const Browsers::Choice &choice);
    /// The accessibility hint: "Press <number>", or empty without a number.
    static QString hint(std::optional<int> number);

    const Browsers::Choice &choice() const { return m_choice; }
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    /// The picked-choice mark as drawn now: the whole tile scaled about its centre (past its edges), and opacity.
    void setMark(double scale, double opacity);
    double markScale() const { return m_scale; }
    double markOpacity() const { return m_opacity; }
    bool hovered() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessRole() const override { return QAccessible::Button; }
    QString accessName() const override { return accessibleName(); }
    void addAccessStates(QAccessible::State &state) const override;
    void press() override { click(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    /// Draws the tile at its own size: fill, ring, icon, texts and digit.
    void paintTile(QPainter &painter) const;
    /// Tells assistive technology the highlight changed, and moves its focus here when the tile has the highlight.
    void announceFocus();
    /// Tells the focus of a highlighted tile in the active window.
    void tellFocus();

    Browsers::Choice m_choice;
    std::optional<int> m_number;
    QIcon m_icon;
    bool m_focused = false;
    bool m_hover = false;
    double m_scale = 1;
    double m_opacity = 1;
};

} // namespace brantle
