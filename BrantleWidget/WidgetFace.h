// WidgetFace: what the widget draws for one state, its title, detail, status dot and pause link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QWidget>

#include "BrantleCore/WidgetState.h"

namespace brantle
{

/// What the widget draws for one state: a header with the product's name and a status dot, a large title, one
/// detail line and, when buttons are shown, a pill-shaped link that pauses or resumes routing.
class WidgetFace final : public QWidget
{
    Q_DISABLE_COPY_MOVE(WidgetFace)

public:
    /// The face's texts for a state.
    struct Texts {
        std::string title;
        std::string detail;
        std::string linkLabel;
        bool operator==(const Texts &) const = default;
    };

    explicit WidgetFace(QWidget *parent = nullptr);

    /// The texts for `state`, looked up in the widget's text table (English defaults); paused is tested first,
    /// then isDefault.
    static Texts texts(const WidgetState &state);
    /// "<scheme>://pause?key=<key>" ("resume" when paused), the key inserted as it is; nothing when that is no
    /// URL, and then no link is drawn.
    static std::optional<std::string> actionURL(std::string_view scheme, const WidgetState &state);
    /// The face's one colour: (1.0, 0.85, 0.4) in the dark appearance, (0.46, 0.33, 0.0) in the light one.
    static QColor tint(bool dark);

    void setState(const WidgetState &state);
    const WidgetState &state() const { return m_state; }
    void setScheme(const std::string &scheme);
    void setShowsButtons(bool shows);
    bool showsButtons() const { return m_showsButtons; }
    /// Forces the appearance; without it the desktop decides as it does for the application's windows: the
    /// portal's colour scheme, else the palette (dark when its window colour is darker than mid-grey).
    void setDark(std::optional<bool> dark);
    bool isDark() const;
    /// The background and text colours: the palette's when it is of the face's appearance, else plain ones of it.
    QColor windowColor() const;
    QColor textColor() const;

    /// Where the pause/resume link is drawn; empty when there is none.
    QRect linkRect() const;
    /// The title's font at `pixels`: bold, in the rounded face where one is installed, else the UI font.
    QFont titleFont(qreal pixels) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool paletteIsDark() const;
    QFont font(qreal pixels, QFont::Weight weight) const;
    void drawSymbol(QPainter &painter, const QRectF &box, const QColor &color) const;

    WidgetState m_state;
    std::string m_scheme = "brantle";
    bool m_showsButtons = true;
    std::optional<bool> m_dark;
};

} // namespace brantle
