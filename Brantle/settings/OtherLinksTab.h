// OtherLinksTab and KindRow: who opens each kind of link other than web, with take-over and fallback.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/LinkKind.h"

namespace gantrix
{
class PillButton;
class SettingsRow;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class FallbackPicker;

/// What the row of one kind of link shows, read from the model when it is drawn.
struct KindRowState {
    /// The application the desktop opens the kind's links with now, or none.
    std::optional<std::string> handler;
    /// True while that application is this one.
    bool held = false;
    /// The name in "Opened by …": this application, the handler's name, or "no app".
    std::string who;
    /// The button's text: "Give Back to …" while held, else "Use …".
    std::string button;
    /// The button's accessible name: the same as its text while held, else "Use … for <kind>".
    std::string buttonAccessible;

    /// The state of `kind` in `model` now.
    static KindRowState of(const BrantleModel &model, const LinkKind &kind);

    bool operator==(const KindRowState &) const = default;
};

/// One kind of link other than web: who opens it, a button to take it over or give it back and, while this
/// application holds it, its fallback choice.
class KindRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KindRow)

public:
    KindRow(BrantleModel &model, LinkKind kind, QWidget *parent = nullptr);

    const LinkKind &kind() const { return m_kind; }
    /// The state drawn now.
    const KindRowState &state() const { return m_state; }
    /// The take-over or give-back button.
    gantrix::PillButton &button() const { return *m_button; }
    /// The row with the kind's name and who opens it.
    gantrix::SettingsRow &row() const { return *m_row; }
    /// The fallback choice, shown only while held.
    FallbackPicker *fallback() const { return m_fallback; }
    /// Reads the state again and redraws what changed.
    void refresh();

private:
    QPointer<BrantleModel> m_model;
    LinkKind m_kind;
    KindRowState m_state;
    gantrix::SettingsRow *m_row = nullptr;
    gantrix::PillButton *m_button = nullptr;
    QWidget *m_indent = nullptr;
    FallbackPicker *m_fallback = nullptr;
};

/// The other links tab: a row per kind of link other than web, in the model's order, and how files reach the
/// application. Follows every change the model announces.
class OtherLinksTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OtherLinksTab)

public:
    explicit OtherLinksTab(BrantleModel &model, QWidget *parent = nullptr);

    /// The kind rows, in order.
    const std::vector<KindRow *> &rows() const { return m_rows; }
    /// The last row, about files.
    gantrix::SettingsRow &filesRow() const { return *m_files; }

private:
    void refreshSoon();

    QPointer<BrantleModel> m_model;
    std::vector<KindRow *> m_rows;
    gantrix::SettingsRow *m_files = nullptr;
    bool m_refreshQueued = false;
};

} // namespace brantle
