// HistoryRow: one recent link in the tray panel, with where it went and why, and its actions.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Brantle/model/PickerRequest.h"
#include "BrantleCore/LinkHistory.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixUI/foundation/ControlAccess.h"

class QLabel;
class QMenu;

namespace brantle
{

class BrantleModel;

/// One recent link in the tray panel: the icon of the program it went to, its site, the time and why it went
/// there. A click asks again with the picker; the context menu copies the link or starts a rule for its site. Every
/// action closes the panel first.
class HistoryRow final : public QWidget, public gantrix::AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryRow)

public:
    HistoryRow(BrantleModel &model, LinkHistory::Entry entry, std::function<void()> close, QWidget *parent = nullptr);
    ~HistoryRow() override;

    /// The link's host; without one its last path component; the text itself when it is no link.
    static std::string title(std::string_view link);
    /// The position (from 0) of the rule with this id; none without an id or when no rule has it any more.
    static std::optional<std::size_t> ruleNumber(const std::optional<gantrix::Uuid> &rule, std::span<const Rule> rules);
    /// Why the link went where it did, ending with the rule it was remembered as while that rule exists.
    static std::string whyLine(const LinkHistory::Entry &entry, std::span<const Rule> rules, const Words::Names &names);
    /// "From <source>, to <destination>", then the link on a line of its own.
    static std::string tooltip(const LinkHistory::Entry &entry, const Words::Names &names);
    /// The site a rule would be made for: the host of a web link, "www." dropped while a dot remains; none for
    /// other links and for text that is no link.
    static std::optional<std::string> ruleSite(std::string_view link);
    /// The picker's request for asking again: the link from where it came, no keys held, the choices for it; none
    /// when the text is no link.
    static std::optional<PickerRequest> askRequest(const LinkHistory::Entry &entry, const BrantleModel &model);

    /// The names of a list's rows, in its order, from each row's spoken text (site, time, why) and link: rows that
    /// would read alike add the link past its site, and those whose links read alike too their place in the list.
    static std::vector<std::string> namesApart(const std::vector<std::pair<std::string, std::string>> &rows);
    /// Names the rows of one list, in its order, as `namesApart` says.
    static void nameApart(const std::vector<HistoryRow *> &rows);

    const LinkHistory::Entry &entry() const { return m_entry; }
    /// Takes a newer copy of the entry (the same id) and reads the names and rules afresh.
    void setEntry(LinkHistory::Entry entry);
    /// Reads the names, rules and icon afresh.
    void refresh();

    /// Closes the panel, then shows the picker for the link when the model has one to show.
    void askAgain();
    /// Closes the panel, then puts the link on the clipboard.
    void copyLink();
    /// Closes the panel, then opens the settings with a draft rule for the link's site.
    void makeRule();
    /// The context menu: "Copy Link", and "Make a Rule for <site>…" for a web link with a host.
    QMenu *makeMenu(QWidget *parent);

    bool hover() const { return m_hover; }
    void setHover(bool hover);
    QLabel *titleLabel() const { return m_title; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *whyLabel() const { return m_why; }
    /// The icon shown (22 x 22).
    QLabel *iconLabel() const { return m_icon; }

    /// One button for assistive technology, its texts combined; pressing it asks again, as a click does.
    QAccessible::Role accessRole() const override { return QAccessible::Button; }
    QString accessName() const override { return accessibleName(); }
    void press() override { askAgain(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void closePanel() const;

    QPointer<BrantleModel> m_model;
    LinkHistory::Entry m_entry;
    std::function<void()> m_close;
    bool m_hover = false;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_time;
    QLabel *m_why;
    /// Site, time and why, as one line.
    QString m_spoken;
};

} // namespace brantle
