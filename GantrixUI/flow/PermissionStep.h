// PermissionStep: the page asking for one privacy permission, with texts for each grant state.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Permission.h"
#include "GantrixUI/motion/Motion.h"

class QLabel;
class QAbstractButton;

namespace gantrix
{

class PillButton;

class PermissionMonitor;
class PulseDot;

/// Everything a permission step says, for one state of the grant.
struct PermissionStepTexts {
    std::vector<std::string> crumbs; ///< the pane names, one crumb each
    std::string crumbsLabel; ///< the crumbs read as one: the names joined with ", "
    std::string stepGoTo; ///< step 1
    std::string stepTurnOn; ///< step 2
    std::string hintNotListed; ///< the first hint
    std::optional<std::string> hintStuck; ///< the second hint, only while not granted
    std::string status; ///< "Waiting for the switch" or "Turned on"
    std::string openButton; ///< "Open System Settings"
    std::optional<std::string> reopenButton; ///< "Quit and Reopen", only with a reopen action and while not granted

    /// The texts of `permission` for `product`: the pane comes from the kit's texts (this desktop's wording), the
    /// second hint is the screen-recording one for that permission and the add-again one for every other.
    static PermissionStepTexts of(const Permission &permission, const Product &product, bool granted, bool canReopen);

    bool operator==(const PermissionStepTexts &) const = default;
};

/// The page that asks for one privacy permission: icon, title and reason, a card with the way through the settings,
/// and the live state with its buttons. It shows only the grant it is given; `follow` ties it to a monitor, so the
/// state shown is the monitor's own check and never a claim of its own.
class PermissionStep final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PermissionStep)

public:
    /// The page's content, in the order the page shows it.
    struct Content {
        Permission permission;
        Product product;
        std::string title;
        std::string why;
        std::string symbol;
        bool granted = false;
        std::function<void()> open;
        std::function<void()> reopen; ///< empty: no Quit and Reopen button
        bool returnOpens = false;
    };

    explicit PermissionStep(Content content, QWidget *parent = nullptr);
    ~PermissionStep() override;

    const Content &content() const { return m_content; }
    bool granted() const { return m_content.granted; }
    /// Switches status, second hint and buttons; the change is animated with the standard spring.
    void setGranted(bool granted);
    /// Shows `monitor`'s grant now and on every change it publishes.
    void follow(PermissionMonitor &monitor);

    /// What the page says now.
    PermissionStepTexts texts() const;
    /// The buttons; the reopen button is hidden while granted or without a reopen action.
    QAbstractButton *openButton() const;
    QAbstractButton *reopenButton() const;
    /// The breathing dot of the status while it waits; none once granted.
    PulseDot *statusDot() const;
    /// True while Return presses Open System Settings.
    bool returnPressesOpen() const;
    /// The change of grant under way; none at rest.
    MotionAnimation *grantChange() const { return m_change; }

protected:
    bool event(QEvent *event) override;

private:
    void build();
    void restyle();
    void apply();
    void move(double progress);
    void settle();

    /// A piece a change of grant moves: shown (fading in), hidden (fading out) or restyled (its old look fading out).
    struct Move {
        enum class Kind {
            show,
            hide,
            restyle
        };
        QPointer<QWidget> piece;
        Kind kind = Kind::show;
        int height = -1; ///< the height a row of the card grows from 0 to or shrinks from; -1 where none moves
    };

    Content m_content;
    QLabel *m_title = nullptr;
    QLabel *m_why = nullptr;
    QWidget *m_crumbs = nullptr;
    std::vector<QLabel *> m_stepTexts;
    std::vector<QWidget *> m_badges;
    QLabel *m_hintNotListed = nullptr;
    QLabel *m_hintStuck = nullptr;
    QWidget *m_status = nullptr;
    PillButton *m_reopen = nullptr;
    PillButton *m_open = nullptr;
    QPointer<MotionAnimation> m_change;
    std::vector<Move> m_moves;
    QMetaObject::Connection m_followed;
};

} // namespace gantrix
