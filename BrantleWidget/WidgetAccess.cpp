// The widget's painted face as separate elements: the state line, the detail line and the pause or resume button.
#include "BrantleWidget/WidgetAccess.h"

#include <utility>
#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWindow>

#include "BrantleWidget/BrantleWidgetView.h"
#include "BrantleWidget/WidgetFace.h"
#include "Platform/QtText.h"

namespace brantle::WidgetAccess
{

namespace
{

using platform::qs;

/// One painted piece of the face: a text, or the link drawn as a button.
class FaceItem final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    enum class Kind {
        title,
        detail,
        link,
    };

    FaceItem(WidgetFace *face, Kind kind)
        : m_face(face)
        , m_kind(kind)
    {
    }

    bool isValid() const override { return !m_face.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_face ? m_face->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_face.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }

    QAccessible::Role role() const override
    {
        return m_kind == Kind::link ? QAccessible::Button : QAccessible::StaticText;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!m_face || kind != QAccessible::Name) {
            return {};
        }
        const WidgetFace::Texts texts = WidgetFace::texts(m_face->state());
        switch (m_kind) {
        case Kind::title:
            return qs(texts.title);
        case Kind::detail:
            return qs(texts.detail);
        case Kind::link:
            return qs(texts.linkLabel);
        }
        return {};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_face || (m_kind == Kind::link && m_face->linkRect().isEmpty());
        // the window's keys press the button: it is where the keyboard is
        if (m_kind == Kind::link && m_face) {
            state.focusable = true;
            state.focused = m_face->window()->hasFocus();
        }
        return state;
    }

    Kind kind() const { return m_kind; }

    QRect rect() const override
    {
        if (!m_face) {
            return {};
        }
        // the two texts share the face above the link; only the link has a place of its own
        const QRect local = m_kind == Kind::link ? m_face->linkRect() : m_face->rect();
        return QRect(m_face->mapToGlobal(local.topLeft()), local.size());
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && m_kind == Kind::link
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void doAction(const QString &name) override
    {
        auto *view = m_face ? qobject_cast<BrantleWidgetView *>(m_face->parentWidget()) : nullptr;
        if (name == pressAction() && view != nullptr && !view->linkRect().isEmpty()) {
            view->clickAt(view->linkRect().center());
        } else if (name == setFocusAction() && view != nullptr) {
            view->activateWindow();
            view->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    QPointer<WidgetFace> m_face;
    Kind m_kind;
};

/// The face: a link to Settings holding its painted pieces, which it makes once and keeps for as long as it lives.
/// A link to a screen reader, which says it can be pressed (a group with a press action reads as a panel).
class FaceInterface final : public QAccessibleWidget
{
public:
    explicit FaceInterface(WidgetFace *face)
        : QAccessibleWidget(face, QAccessible::Link)
    {
        for (const FaceItem::Kind kind : {FaceItem::Kind::title, FaceItem::Kind::detail, FaceItem::Kind::link}) {
            auto *item = new FaceItem(face, kind);
            m_items.push_back(QAccessible::registerAccessibleInterface(item));
        }
    }

    ~FaceInterface() override
    {
        for (const QAccessible::Id id : m_items) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // the link is the face as a whole, named as its header names it
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? QStringLiteral("Brantle") : QAccessibleWidget::text(kind);
    }
    // without a button the face itself takes the window's keys (its press opens Settings): it is the focus
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        QAccessibleInterface *link = item(FaceItem::Kind::link);
        if (link == nullptr || link->state().invisible) {
            state.focusable = true;
            state.focused = widget()->window()->hasFocus();
        }
        return state;
    }
    // a click on the face (off its button) opens Settings
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        auto *view = qobject_cast<BrantleWidgetView *>(widget()->parentWidget());
        if (name == pressAction() && view != nullptr) {
            view->clickAt(QPoint(1, 1));
        }
    }

    /// The item of one piece.
    QAccessibleInterface *item(FaceItem::Kind kind) const
    {
        for (const QAccessible::Id id : m_items) {
            auto *piece = static_cast<FaceItem *>(QAccessible::accessibleInterface(id));
            if (piece != nullptr && piece->kind() == kind) {
                return piece;
            }
        }
        return nullptr;
    }

    int childCount() const override { return static_cast<int>(shown().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const std::vector<QAccessibleInterface *> items = shown();
        return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::vector<QAccessibleInterface *> items = shown();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == child) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

private:
    /// The pieces drawn now: the link only while there is one.
    std::vector<QAccessibleInterface *> shown() const
    {
        std::vector<QAccessibleInterface *> items;
        for (const QAccessible::Id id : m_items) {
            QAccessibleInterface *item = QAccessible::accessibleInterface(id);
            if (item != nullptr && !item->state().invisible) {
                items.push_back(item);
            }
        }
        return items;
    }

    std::vector<QAccessible::Id> m_items;
};

/// The widget's window: a frame named by its title. It takes the keys for its face, whose button (or, without one,
/// the face itself) is the focus a screen reader follows: the frame itself never reads as focused.
class ViewInterface final : public QAccessibleWidget
{
public:
    explicit ViewInterface(BrantleWidgetView *view)
        : QAccessibleWidget(view, QAccessible::Window)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        return state;
    }
};

QAccessible::UpdateHandler passedOnTo = nullptr;

/// Every event goes on to the bridge but the window's own focus event (the face's button took the focus first
/// (`focused`), and a screen reader would move on to the window, where no change is read out) and the toolkit's
/// activation events.
void sendOn(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus && qobject_cast<BrantleWidgetView *>(event->object()) != nullptr) {
        return;
    }
    // the bridge tells a window's activation from the window system's own events, as the desktop made them
    // (`WidgetApplication`); the toolkit's state events come besides, read before it made up its mind
    if (event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active) {
        return;
    }
    if (passedOnTo != nullptr) {
        passedOnTo(event);
        return;
    }
    // with no handler of its own, Qt hands an event to the bridge
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&sendOn);
}

QAccessibleInterface *widgetInterface(const QString &, QObject *object)
{
    // the face has no meta-object of its own: it is told by its type
    if (auto *face = dynamic_cast<WidgetFace *>(object)) {
        return new FaceInterface(face);
    }
    if (auto *view = qobject_cast<BrantleWidgetView *>(object)) {
        return new ViewInterface(view);
    }
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed =
        (QAccessible::installFactory(&widgetInterface), passedOnTo = QAccessible::installUpdateHandler(&sendOn), true);
    (void)installed;
}

void changed(WidgetFace *face, const WidgetFace::Texts &before)
{
    if (!QAccessible::isActive()) {
        return;
    }
    auto *group = dynamic_cast<FaceInterface *>(QAccessible::queryAccessibleInterface(face));
    if (group == nullptr) {
        return;
    }
    const WidgetFace::Texts now = WidgetFace::texts(face->state());
    const std::pair<FaceItem::Kind, bool> pieces[] = {
        {FaceItem::Kind::title, now.title != before.title},
        {FaceItem::Kind::detail, now.detail != before.detail},
        {FaceItem::Kind::link, now.linkLabel != before.linkLabel},
    };
    for (const auto &[kind, differs] : pieces) {
        if (QAccessibleInterface *piece = group->item(kind); differs && piece != nullptr) {
            QAccessibleEvent event(piece, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void focused(WidgetFace *face)
{
    if (!QAccessible::isActive()) {
        return;
    }
    auto *group = dynamic_cast<FaceInterface *>(QAccessible::queryAccessibleInterface(face));
    QAccessibleInterface *link = group != nullptr ? group->item(FaceItem::Kind::link) : nullptr;
    if (link != nullptr && !link->state().invisible) {
        QAccessibleEvent event(link, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    } else if (group != nullptr) {
        QAccessibleEvent event(group, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

bool desktopMade(bool activated, std::optional<bool> holdsKeys, bool toldActive)
{
    // a window told active and still holding the keys (the toolkit heard them go and come back) tells nothing
    return activated ? holdsKeys.value_or(true) && !toldActive : toldActive && !holdsKeys.value_or(false);
}

} // namespace brantle::WidgetAccess
