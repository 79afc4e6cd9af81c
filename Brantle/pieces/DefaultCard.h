// DefaultCard and its face and symbol: whether this program holds web links, with the action to change it.
#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/DefaultStatus.h"
#include "BrantleCore/WordsSentences.h"

class QLabel;

namespace gantrix
{
class InkLabel;
class MotionAnimation;
class PillButton;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// What the default-browser card shows for one status.
struct DefaultCardFace {
    /// The button at the trailing edge.
    enum class Action {
        none,
        giveBack,
        makeDefault,
    };

    bool isDefault = false;
    std::string symbol; ///< "checkmark.circle.fill" or "exclamationmark.circle.fill"
    std::string title;
    std::optional<std::string> detail;
    Action action = Action::none;
    std::string actionTitle; ///< empty without a button
    bool prominent = false;

    /// The face for `status`: the other handler is named with `names`, the give-back button with `previousBrowser`
    /// (no button when it is empty: no other browser to give web links back to).
    static DefaultCardFace of(const DefaultStatus &status,
        bool compact,
        const Words::Names &names,
        const std::string &product,
        const std::string &previousBrowser);

    bool operator==(const DefaultCardFace &) const = default;
};

/// The card's state symbol: the check or the exclamation mark, cross-fading to a new symbol over the standard 0.28 s
/// unless motion is reduced. Hidden from assistive technology; the title says the same.
class DefaultCardSymbol final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DefaultCardSymbol)

public:
    explicit DefaultCardSymbol(QWidget *parent = nullptr);
    ~DefaultCardSymbol() override;

    /// Shows `symbol` in the accent's ink or the secondary ink; a change of symbol cross-fades.
    void setSymbol(const std::string &symbol, bool accentInk);
    const std::string &symbol() const { return m_symbol; }
    /// The cross-fade under way; none at rest.
    gantrix::MotionAnimation *fade() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_symbol;
    bool m_accentInk = false;
    std::string m_previous;
    bool m_previousAccentInk = false;
    QPointer<gantrix::MotionAnimation> m_fade;
};

/// One line saying whether this program holds web links, with the one action that changes it: "Make Default" while
/// another program holds them and, in the full form, "Give Back to <browser>" while this program does. It follows the
/// model's published status, so it shows the truth after every change, whoever made it.
class DefaultCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DefaultCard)

public:
    DefaultCard(BrantleModel &model, bool compact, QWidget *parent = nullptr);
    ~DefaultCard() override;

    bool compact() const { return m_compact; }
    /// What the card shows now.
    const DefaultCardFace &face() const { return m_face; }
    /// Why the last Make Default did not take; empty when it did or nothing was tried since the status changed.
    const std::string &failure() const { return m_failure; }

    gantrix::PillButton *button() const { return m_button; }
    QLabel *titleLabel() const;
    QLabel *detailLabel() const;
    DefaultCardSymbol *symbolView() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(const DefaultStatus &status);
    void apply();
    void act();
    /// Which web links stay with this program after the desktop refused to give them back, as the Stop Using sheet
    /// says it; empty when none do.
    std::string stayLine() const;

    QPointer<BrantleModel> m_model;
    bool m_compact;
    DefaultStatus m_status;
    DefaultCardFace m_face;
    std::string m_failure;
    // the stay line shown
    std::string m_stays;
    DefaultCardSymbol *m_symbol;
    gantrix::InkLabel *m_title;
    gantrix::InkLabel *m_detail;
    gantrix::PillButton *m_button;
};

} // namespace brantle
