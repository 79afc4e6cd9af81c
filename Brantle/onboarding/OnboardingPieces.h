// The small views of the first-run pages: glass panes, symbols, the choice card and the split illustration.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include "BrantleCore/AppInfo.h"
#include "GantrixUI/foundation/Tokens.h"

class QPainter;

namespace gantrix
{
class FlowDashes;
}

namespace brantle
{

class BrantleModel;

/// Draws one of the pages' symbols centred in `rect` in `color`; the names the kit's table lacks ("circle",
/// "safari", "option" and the picker's grid) are drawn here.
void paintPageSymbol(QPainter &painter, const QRectF &rect, std::string_view symbol, const QColor &color);

/// A pane drawn as the kit's glass card of `radius` behind its children.
class GlassPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassPane)

public:
    explicit GlassPane(double radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
};

/// A symbol `pointSize` tall centred in a fixed frame, in an ink (none: the accent's ink); hidden from
/// accessibility.
class SymbolView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SymbolView)

public:
    SymbolView(std::string symbol,
        double pointSize,
        QSize frame,
        std::optional<gantrix::DynamicColor> ink,
        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_symbol;
    double m_pointSize;
    std::optional<gantrix::DynamicColor> m_ink;
};

/// A selectable card: a badge with a symbol, a title over a detail line, and a mark; the whole card is one button
/// whose press calls `choose`. It reads as checked while chosen; the host sets that from what it stored.
class ChoiceCard final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceCard)

public:
    ChoiceCard(std::string symbol,
        const QString &title,
        const QString &detail,
        bool chosen,
        std::function<void()> choose,
        QWidget *parent = nullptr);

    bool chosen() const { return isChecked(); }
    /// Shows the card chosen or not; the chosen card of its group is the group's one Tab stop.
    void setChosen(bool chosen);
    const QString &title() const { return m_title; }
    const QString &detail() const { return m_detail; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    /// The arrow keys choose the card before or after this one among its siblings, as in a group of radio buttons.
    void keyPressEvent(QKeyEvent *event) override;
    // the host decides what is chosen
    void nextCheckState() override { }

private:
    double textWidth(double width) const;

    std::string m_symbol;
    QString m_title;
    QString m_detail;
};

/// The welcome drawing: one link splitting towards the first three visible browsers, the first marked. Follows the
/// model's applications and browser settings; hidden from accessibility.
class SplitIllustration final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitIllustration)

public:
    /// The host name in the drawing's link.
    static constexpr const char *exampleHost = "example.com";

    explicit SplitIllustration(BrantleModel &model, QWidget *parent = nullptr);

    /// The browsers drawn now.
    const std::vector<AppInfo> &browsers() const { return m_browsers; }
    /// The browsers' rows, in the drawing's coordinates.
    std::vector<QRectF> rows() const;
    /// The dashes between link and browsers (they march only when motion is allowed).
    gantrix::FlowDashes *dashes() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Geometry {
        QRectF capsule;
        QRectF dashes;
        QRectF arrow;
        std::vector<QRectF> rows;
    };
    Geometry geometry() const;
    QSizeF capsuleSize() const;
    /// The width of the whole, capsule to browsers, and the height of the browsers' column.
    QSizeF contentSize() const;
    void reread();
    void remakeDashes();

    QPointer<BrantleModel> m_model;
    std::vector<AppInfo> m_browsers;
    // the capsule's size and the font it was measured in
    mutable std::optional<std::pair<QFont, QSizeF>> m_capsule;
    QPointer<QWidget> m_dashes;
    QColor m_dashColor;
};

} // namespace brantle
