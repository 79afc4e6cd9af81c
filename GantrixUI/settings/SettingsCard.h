// Settings building blocks: RowTitle, SettingsRow, SettingsSwitch and SettingsCard.
#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "GantrixUI/foundation/Binding.h"

class QHBoxLayout;
class QVBoxLayout;

namespace gantrix
{

class GlowSwitch;
class InkLabel;

/// The title-and-detail column of a settings row: the title in system 13 semibold over the detail in 11.5 secondary
/// ink; a missing title takes no line (an empty one still does), a missing or empty detail takes none. Assistive
/// technology reads both as one element.
class RowTitle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowTitle)
public:
    RowTitle(std::optional<QString> title, std::optional<QString> detail, QWidget *parent = nullptr);

    std::optional<QString> title() const { return m_title; }
    std::optional<QString> detail() const { return m_detail; }
    void setTitle(std::optional<QString> title);
    void setDetail(std::optional<QString> detail);
    /// Whether the title and the detail line are shown.
    bool showsTitle() const;
    bool showsDetail() const;

private:
    void apply();

    std::optional<QString> m_title;
    std::optional<QString> m_detail;
    InkLabel *m_titleLabel;
    InkLabel *m_detailLabel;
};

/// A settings row: its `RowTitle` and a trailing control 12 apart, 12 of padding above and below.
class SettingsRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsRow)
public:
    SettingsRow(std::optional<QString> title,
        std::optional<QString> detail,
        QWidget *trailing = nullptr,
        QWidget *parent = nullptr);

    RowTitle &rowTitle() { return *m_rowTitle; }
    QWidget *trailing() const { return m_trailing; }
    /// Puts `trailing` (may be none) at the row's end, deleting the control there before.
    void setTrailing(QWidget *trailing);

private:
    QHBoxLayout *m_layout;
    RowTitle *m_rowTitle;
    QWidget *m_trailing = nullptr;
};

/// A settings row that is one toggle: the `RowTitle` as its label and a glow switch bound to the host's value.
/// A click anywhere on the row flips it.
class SettingsSwitch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSwitch)
public:
    SettingsSwitch(QString title, std::optional<QString> detail, Binding<bool> isOn, QWidget *parent = nullptr);

    bool isOn() const;
    /// Re-reads the binding after the host changed the value.
    void refresh();
    GlowSwitch &toggle() { return *m_toggle; }
    RowTitle &rowTitle() { return *m_rowTitle; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Binding<bool> m_isOn;
    RowTitle *m_rowTitle;
    GlowSwitch *m_toggle;
};

/// A glass card (corner radius 14) of rows with a hairline between each two, under an optional section heading. A
/// hidden row takes its hairline with it.
class SettingsCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsCard)
public:
    explicit SettingsCard(std::optional<QString> title = std::nullopt, QWidget *parent = nullptr);

    /// Adds `row` at the end, after a hairline unless it is the first; the card owns it.
    void addRow(QWidget *row);
    int rowCount() const { return m_rows; }
    /// Deletes every row after the first `keep` (every row by default), with the hairlines before them.
    void clearRows(int keep = 0);
    /// The hairlines shown between the rows.
    int hairlineCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHairlines();

    QWidget *m_card;
    QVBoxLayout *m_rowsLayout;
    int m_rows = 0;
};

} // namespace gantrix
