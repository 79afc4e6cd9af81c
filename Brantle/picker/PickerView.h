// PickerView and PickerRoot: the picker's view of one request and the card holding it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Brantle/picker/PickerState.h"

class QBoxLayout;
class QGridLayout;
class QScrollArea;

namespace gantrix
{
class MotionAnimation;
class Url;
class TickToggle;
} // namespace gantrix

namespace brantle
{

class ChoiceTile;
class KeyHints;
class KindSymbol;
class SubjectLine;

/// What the picker shows for a request: the link's kind and subject with the copy button, the grid of choices,
/// and the remember switch beside the key help. Kept from one request to the next: only the link's own content
/// changes, and the tiles only when the choices or their icons do.
class PickerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerView)

public:
    static constexpr int columnSpacing = 6;
    static constexpr int gridPadding = 2;
    /// Room at the view's sides for a tile grown at the grid's edge (the grid's padding is less than its growth).
    static constexpr int growthRoom = 4;
    /// Grids of more rows than this scroll, in a view this high.
    static constexpr int maxRowsShown = 4;
    static constexpr int scrollHeight = 472;

    /// The view of the state's request (which must be set), calling `actions`.
    PickerView(PickerState &state, PickerActions actions, QWidget *parent = nullptr);
    ~PickerView() override;

    /// The text naming the link: the host of a web link, a file's name, else the link without its scheme.
    static std::string subject(const gantrix::Url &url);
    /// The symbol of the link's kind: "doc" for a file, "envelope" for mail, "link" for anything else.
    static std::string_view symbol(const gantrix::Url &url);
    /// The site a choice can be remembered for: a web link's host as a rule would hold it; none for other links.
    static std::optional<std::string> rememberSite(const gantrix::Url &url);
    /// The width of a grid of `columns` columns, its padding included.
    static int gridWidth(int columns);

    /// Shows the state's request (which must be set) in place of the one before.
    void showRequest();

    /// Puts the switch and the key help side by side, or the switch above the help.
    void setFooterStacked(bool stacked);
    bool footerStacked() const { return m_stacked; }

    /// The tiles in order (tests and the gallery).
    const std::vector<ChoiceTile *> &tiles() const { return m_tiles; }
    /// The scroll view around a tall grid; none when the grid is shown whole.
    QScrollArea *scrollArea() const { return m_scroll; }
    /// The remember switch; none for a link that cannot be remembered.
    gantrix::TickToggle *rememberSwitch() const { return m_site ? m_remember : nullptr; }
    /// The picked tile's growth and the others' fade, run when a choice is made.
    gantrix::MotionAnimation *chosenMotion() const { return m_chosenAnimation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChoices();
    void arrangeFooter();
    void showFocus(bool scroll);
    void showChosen();
    void showRemember();

    PickerState &m_state;
    PickerActions m_actions;
    QBoxLayout *m_column = nullptr;
    KindSymbol *m_kind = nullptr;
    SubjectLine *m_subject = nullptr;
    /// The scroll view of a tall grid or the line saying there is nothing, below the header.
    QWidget *m_choiceArea = nullptr;
    /// The grid of a grid shown whole (its tiles are the view's children).
    QGridLayout *m_grid = nullptr;
    /// What the tiles show: the choices and their icons' keys.
    std::vector<Browsers::Choice> m_choices;
    std::vector<qint64> m_iconKeys;
    std::optional<std::string> m_site;
    std::vector<ChoiceTile *> m_tiles;
    QScrollArea *m_scroll = nullptr;
    gantrix::TickToggle *m_remember = nullptr;
    QWidget *m_rememberRow = nullptr;
    KeyHints *m_hints = nullptr;
    QBoxLayout *m_footer = nullptr;
    gantrix::MotionAnimation *m_chosenAnimation = nullptr;
    bool m_stacked = false;
    /// The modifiers of the last press or release of a mouse button on a tile, until its click is handled.
    Qt::KeyboardModifiers m_clickModifiers;
};

/// The picker's card: the glass backdrop in a rounded shape with its border, holding the view of the current
/// request (made at the first request and shown again for each one after; nothing before the first).
class PickerRoot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerRoot)

public:
    static constexpr int minimumWidth = 380;
    static constexpr double cornerRadius = 16;

    PickerRoot(PickerState &state, PickerActions actions, QWidget *parent = nullptr);
    ~PickerRoot() override;

    /// The size the card needs: the footer on one line unless that makes it wider than `maxWidth` (the screen's
    /// room), then the switch above the key help; never wider than `maxWidth` for a subject that can be cut.
    QSize fit(int maxWidth);
    /// The view of the current request; none before the first.
    PickerView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showRequest();

    PickerState &m_state;
    PickerActions m_actions;
    QPointer<PickerView> m_view;
};

} // namespace brantle
