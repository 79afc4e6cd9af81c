// The list key of a key press, and BulkBar, the counts-and-actions bar under a list.
#include "GantrixUI/controls/ListPieces.h"

#include <QHBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/glass/GlassBasics.h"

namespace gantrix
{

// Looks up the key's stored code in the switch and returns the ListKey named by the matching case.
// A code that is not listed falls to the characters check, and anything still unmatched yields
// none, which lets the filter pass the key on. For example, code 49 with autoRepeat true first
// becomes space, and the repeat guard below then turns it into none.
std::optional<ListKey> listKey(const platform::MacKey &key, bool autoRepeat)
{
    std::optional<ListKey> listed;
    switch (key.code) {
    case 126:
        listed = ListKey::up;
        break;
    case 125:
        listed = ListKey::down;
        break;
    case 123:
        listed = ListKey::left;
        break;
    case 124:
        listed = ListKey::right;
        break;
    case 0:
        listed = ListKey::letterA;
        break;
    case 49:
        listed = ListKey::space;
        break;
    case 36:
        listed = ListKey::returnKey;
        break;
    case 51: // Backspace, the delete key of the other keyboards
    case 117: // Delete (forward)
        listed = ListKey::deleteKey;
        break;
    case 53:
        listed = ListKey::escape;
        break;
    default:
        // This is reached only for codes the switch does not list: a key whose characters equal
        // this one string still counts as the delete key.
        if (key.characters == "\x7f") {
            listed = ListKey::deleteKey;
        }
        break;
    }
    // A held Space, Return or Escape acts once, because its repeats give none. Arrows, the letter
    // A and the delete keys keep repeating.
    if (listed && autoRepeat
        && (*listed == ListKey::space || *listed == ListKey::returnKey || *listed == ListKey::escape)) {
        return std::nullopt;
    }
    return listed;
}

// Both callbacks go to the constructor, so both buttons are added whenever they are given. Untick
// is enabled only when ticked > 0, so with 0 of 12 ticked it shows greyed out. Untick::shown picks
// the "untick all shown" title, and Untick::all picks the plain one.
BulkBar *BulkBar::counting(std::int64_t ticked,
    std::int64_t total,
    const std::optional<std::string> &size,
    Untick untick,
    std::function<void()> tickAllShown,
    std::function<void()> untickAll,
    QWidget *trailing,
    QWidget *parent)
{
    return new BulkBar(Copy::Ticks::count(ticked, total, size),
        std::move(tickAllShown),
        std::move(untickAll),
        ticked > 0,
        {},
        trailing,
        untick == Untick::shown ? Copy::Ticks::untickAllShown() : Copy::Ticks::untickAll(),
        parent);
}

BulkBar *BulkBar::selecting(std::int64_t selected, std::vector<Action> actions, QWidget *parent)
{
    // Only the first three actions survive: with five given, resize keeps actions 0 to 2 and drops
    // the rest.
    if (actions.size() > 3) {
        actions.resize(3);
    }
    // The tick-all and untick callbacks are empty, so the constructor adds neither button; the bar
    // holds the line and the actions only.
    return new BulkBar(Copy::Ticks::selected(selected),
        {},
        {},
        false,
        std::move(actions),
        nullptr,
        Copy::Ticks::untickAll(),
        parent);
}

BulkBar::BulkBar(std::string line,
    std::function<void()> tickAllShown,
    std::function<void()> untickAll,
    bool canUntick,
    std::vector<Action> actions,
    QWidget *trailing,
    std::string untickTitle,
    QWidget *parent)
    : QWidget(parent)
    , m_line(std::move(line))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Each button is made without a parent and then parented to the bar by addWidget. The callback
    // is moved into the click lambda, so each button's connection owns its run.
    auto addButton = [this, row](const std::string &title, std::function<void()> run) {
        auto *button = new PillButton(QString::fromStdString(title), false, false);
        connect(button, &QAbstractButton::clicked, this, [run = std::move(run)] {
            run();
        });
        row->addWidget(button);
        return button;
    };
    // This is read before tickAllShown is moved away, because the label's left margin depends on
    // it further down.
    const bool hasTickAll = static_cast<bool>(tickAllShown);
    if (hasTickAll) {
        addButton(Copy::Ticks::tickAllShown(), std::move(tickAllShown));
    }
    if (untickAll) {
        addButton(untickTitle, std::move(untickAll))->setEnabled(canUntick);
    }
    auto *label = new InkLabel(QString::fromStdString(m_line), Font::rounded12Semibold(), Ink::secondary());
    // The label gets an extra 4 of left margin only when a tick-all button stands before it.
    label->setContentsMargins(hasTickAll ? 4 : 0, 0, 0, 0);
    label->setObjectName(QStringLiteral("line"));
    label->setEvenDigits(true);
    row->addWidget(label);
    // The flexible gap pushes the trailing widget and the action buttons to the row's right end.
    addFlexibleGap(row, 8);
    if (trailing) {
        row->addWidget(trailing);
    }
    for (Action &action : actions) {
        addButton(action.title, std::move(action.run));
    }
    setMinimumHeight(28);
}

QList<QAbstractButton *> BulkBar::buttons() const
{
    // Only direct children of the bar are searched. The layout parents the buttons to the bar, and
    // a trailing widget that is itself a button would be returned too.
    return findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
}

} // namespace gantrix
