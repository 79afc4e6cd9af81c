// Tests of task-flow feedback: FileDrop, Announce, BusyBar, FindField, NothingMatches, AreaSelector.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "GantrixUI/controls/AreaSelector.h"
#include "GantrixUI/controls/BusyBar.h"
#include "GantrixUI/controls/FileDrop.h"
#include "GantrixUI/controls/FindField.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/EvenDigits.h"
#include "GantrixUI/glass/GlassField.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

QUrl file(const char *path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

// A focus binding over `flag`, as a host that keeps its own focus state.
FocusBinding flagBinding(bool &flag)
{
    // The getter and setter both capture `flag` by reference, so the bool must outlive the
    // binding. Each test keeps it on its own stack, next to the field that uses it.
    return FocusBinding{[&flag] {
                            return flag;
                        },
        [&flag](bool f) {
            flag = f;
        }};
}

// Sends the key press synchronously and reports whether the receiver accepted it. A QKeyEvent
// starts out accepted, so the result is false only when the receiver calls ignore() on it.
bool press(QWidget *target, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

// The filter keeps only paths ending in ".txt". Dropping a, b.png and c delivers a and c in one
// call and is not a refusal. Dropping three pngs keeps nothing and is refused. An empty drop
// delivers nothing and is not refused either, because no files came.
TEST(FileDrop, DeliversAcceptedFilesInOrderAndRefusesOnlyWhenFilesCameAndNoneWasKept)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        std::vector<QUrl> dropped;
        std::vector<QUrl> taken;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{file("/a.txt"), file("/b.png"), file("/c.txt")}, {file("/a.txt"), file("/c.txt")}, false},
        {{file("/a.png"), file("/b.png"), file("/c.png")}, {}, true},
        {{}, {}, false},
    };
    std::vector<std::vector<QUrl>> takes;
    FileDrop drop(
        [](const QUrl &url) {
            return url.path().endsWith(QLatin1String(".txt"));
        },
        [&takes](const std::vector<QUrl> &urls) {
            takes.push_back(urls);
        });
    // The record is cleared for each case, so the count check sees only this deliver. One take
    // call is expected when anything was kept, and none otherwise.
    for (const Case &c : cases) {
        takes.clear();
        drop.deliver(c.dropped);
        EXPECT_EQ(drop.refused(), c.refused);
        EXPECT_EQ(takes.size(), c.taken.empty() ? 0U : 1U);
        if (!takes.empty()) {
            EXPECT_EQ(takes.front(), c.taken);
        }
    }
}

// The uri-list mixes two file urls with one https url. fileUrls keeps only the file ones, in
// order, with %20 decoded.
TEST(FileDrop, ReadsFileUrlsFromAUriListAndTheSurfaceShowsTheRefusal)
{
    SeamTestSupport::ensureApplication();
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
        QByteArrayLiteral("file:///home/u/a.txt\r\nhttps://example.com/x\r\nfile:///home/u/b%20c.png\r\n"));
    EXPECT_EQ(FileDrop::fileUrls(data), (std::vector<QUrl>{file("/home/u/a.txt"), file("/home/u/b c.png")}));
    FileDrop drop(
        [](const QUrl &) {
            return false;
        },
        [](const std::vector<QUrl> &) {});
    // The surface reads the drop's state through the pointer it is given. With the always-refusing
    // filter, receiving files switches its line from the normal text to the refusal text.
    FileDropSurface surface(&drop, "tray.and.arrow.down", "Drop files", "Drag files here.", "None of those fit.", {});
    EXPECT_EQ(surface.shownLine(), QStringLiteral("Drag files here."));
    drop.receive(data);
    EXPECT_EQ(surface.shownLine(), QStringLiteral("None of those fit."));
    drop.setTargeted(true);
    EXPECT_EQ(surface.shownLine(), QStringLiteral("None of those fit.")); // hovering keeps the refusal
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // Data carrying only text brings no file urls. That clears the refusal, and the normal line
    // returns.
    drop.receive(text);
    EXPECT_EQ(surface.shownLine(), QStringLiteral("Drag files here."));
}

// Both globals are restored before any assertion runs. An ASSERT_EQ that fails returns early, and
// restoring first keeps a failure from leaving the observer and poster replaced for later tests.
TEST(Announce, ObserverSeesTheTextAndThePostStillGoesToTheApplicationWithoutAWindow)
{
    SeamTestSupport::ensureApplication();
    std::vector<std::string> observed;
    std::vector<std::pair<QObject *, int>> posted;
    // poster() hands back a reference that is assigned through, so the current poster is copied
    // here to be put back.
    const Announce::Poster saved = Announce::poster();
    Announce::observer = [&observed](const std::string &text) {
        observed.push_back(text);
    };
    Announce::poster() = [&posted](QObject *element, const std::string &, int priority) {
        posted.emplace_back(element, priority);
    };
    Announce::post("Copied");
    Announce::observer = nullptr;
    Announce::poster() = saved;
    EXPECT_EQ(observed, std::vector<std::string>{"Copied"});
    ASSERT_EQ(posted.size(), 1U);
    // With no active window the post goes to the application object, and it is passed a priority
    // of 90.
    EXPECT_EQ(posted.front().first, QCoreApplication::instance());
    EXPECT_EQ(posted.front().second, 90);
    // The real poster is back in place at this point, so this exercises the live path with no
    // window at all.
    Announce::post("through the bridge"); // the live path must not fail without a window
}

// A value of 0.4 makes the bar determinate, and an action gives it a stop button whose click runs
// the action once. A nullopt value makes it indeterminate, and no action means no button. The
// moving bar must also be at least 36 high.
TEST(BusyBar, ShowsTheBarItsValueAsksForAndStopOnlyWithAnAction)
{
    SeamTestSupport::ensureApplication();
    int stops = 0;
    BusyBar determinate("Copying", 0.4, [&stops] {
        ++stops;
    });
    EXPECT_FALSE(determinate.isIndeterminate());
    ASSERT_NE(determinate.stopButton(), nullptr);
    determinate.stopButton()->click();
    EXPECT_EQ(stops, 1);
    BusyBar moving("Looking", std::nullopt, {});
    EXPECT_TRUE(moving.isIndeterminate());
    EXPECT_EQ(moving.stopButton(), nullptr);
    EXPECT_GE(moving.minimumHeight(), 36);
}

TEST(FindField, EscapeClearsThenHandsFocusAwayAndDownMovesIntoTheList)
{
    SeamTestSupport::ensureApplication();
    // Each pass runs once without a list binding and once with one. The field's flag starts true,
    // standing in for a field that holds focus.
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList);
        bool fieldFocus = true;
        bool listFocus = false;
        std::optional<FocusBinding> list;
        if (withList) {
            list = flagBinding(listFocus);
        }
        FindField field("Search", list, flagBinding(fieldFocus));
        field.setText(QStringLiteral("abc"));
        // The first Escape, with text present, only clears the text and keeps focus. The second
        // Escape, on an empty field, hands focus away: the field's flag goes false, and the list's
        // flag goes true only when a list binding exists.
        EXPECT_TRUE(press(field.edit(), Qt::Key_Escape));
        EXPECT_TRUE(field.text().isEmpty());
        EXPECT_TRUE(fieldFocus);
        EXPECT_TRUE(press(field.edit(), Qt::Key_Escape));
        EXPECT_FALSE(fieldFocus);
        EXPECT_EQ(listFocus, withList);
        // Both flags are reset so that down() is judged from a fresh focus state.
        fieldFocus = true;
        listFocus = false;
        field.setText(QStringLiteral("x"));
        // down() moves focus into the list and returns true only when a list binding exists. It
        // leaves the text as it was.
        EXPECT_EQ(field.down(), withList);
        EXPECT_EQ(listFocus, withList);
        EXPECT_EQ(field.text(), QStringLiteral("x"));
    }
}

TEST(FindField, IsTheKitsGlassFieldWithItsClearButtonWhileThereIsText)
{
    SeamTestSupport::ensureApplication();
    bool focus = false;
    QWidget window;
    // The field is parented to the window, which deletes it. It has no list binding, and its focus
    // comes from `focus`.
    auto *const field = new FindField("Search", std::nullopt, flagBinding(focus), &window);
    window.show();
    std::vector<QString> told;
    QObject::connect(field, &FindField::textChanged, [&told](const QString &text) {
        told.push_back(text);
    });
    // field() exposes the inner glass field. It carries the magnifying glass symbol, and the title
    // doubles as its prompt.
    EXPECT_EQ(field->field().symbol(), std::optional<std::string>("magnifyingglass"));
    EXPECT_EQ(field->field().prompt(), QStringLiteral("Search"));
    // the glass field's own height, not one of the find field's
    EXPECT_EQ(field->height(), field->field().sizeHint().height());
    EXPECT_GE(field->height(), 28);
    ASSERT_NE(field->clearButton(), nullptr);
    EXPECT_FALSE(field->clearButton()->isVisibleTo(field));

    // Typing "ab" emits "a" and then "ab", and the clear button emits an empty string, so `told`
    // ends with three entries. The clear button is visible only while there is text.
    QTest::keyClicks(field->edit(), QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_TRUE(field->clearButton()->isVisibleTo(field));
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->clearButton()->isVisibleTo(field));
    EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("ab"), QString()}));

    // the focus ring follows the host's flag
    EXPECT_FALSE(field->field().isFocused());
    // Posting a find request for the shown window sets the host's flag through the binding. The
    // glass field's focus ring reads that flag.
    FindRequests::center().post(&window);
    EXPECT_TRUE(focus);
    EXPECT_TRUE(field->field().isFocused());
}

TEST(FindField, FindCommandFocusesOnlyTheFieldOfItsOwnWindow)
{
    SeamTestSupport::ensureApplication();
    bool focus = false;
    QWidget window;
    auto *const field = new FindField("Search", std::nullopt, flagBinding(focus), &window);
    QWidget other;
    // A field gains a home window only once it is shown. A request posted before that is ignored.
    FindRequests::center().post(&window); // not shown yet: no home
    EXPECT_FALSE(focus);
    window.show();
    other.show();
    EXPECT_EQ(field->home().window.data(), &window);
    // Requests aimed at another window, at null, or at the application object all leave the flag
    // false. Only a request for the field's own window focuses it.
    FindRequests::center().post(&other);
    FindRequests::center().post(nullptr);
    FindRequests::center().post(QCoreApplication::instance());
    EXPECT_FALSE(focus);
    FindRequests::center().post(&window);
    EXPECT_TRUE(focus);
}

TEST(NothingMatches, ClearRunsOncePerClick)
{
    SeamTestSupport::ensureApplication();
    int clears = 0;
    NothingMatches empty([&clears] {
        ++clears;
    });
    // The first QAbstractButton child of the view is taken as its clear button.
    auto *const button = empty.findChild<QAbstractButton *>();
    ASSERT_NE(button, nullptr);
    button->click();
    button->click();
    EXPECT_EQ(clears, 2);
}

TEST(AreaSelector, DragsGiveTheSameBottomUpRectangleEitherWayAndSmallOnesNothing)
{
    SeamTestSupport::ensureApplication();
    // The desktop seam is copied so it can be restored at the end of the test.
    AreaSelector::Desktop saved = AreaSelector::desktop();
    std::vector<quint64> activated;
    // The replacement desktop has two screens side by side: 1000x800 at the origin and 800x600 at
    // x = 1000. It also gives the point (50, 50), reports window id 42 as active, and records each
    // id passed to it for activation.
    AreaSelector::desktop() = {[] {
                                   return std::vector<QRect>{QRect(0, 0, 1000, 800), QRect(1000, 0, 800, 600)};
                               },
        [] {
            return QPoint(50, 50);
        },
        [] {
            return std::optional<quint64>(42);
        },
        [&activated](quint64 window) {
            activated.push_back(window);
        }};
    struct Case {
        QPointF from;
        QPointF to;
        std::optional<ScreenArea::Rect> expected;
    };
    // Expected rects are bottom-up within the 800-high total. A drag from (100,100) to (300,300)
    // has its top at 100 and height 200, so y = 800 - 300 = 500. A drag 2 wide and a drag of zero
    // size both give nothing. The last drag is clipped to x 900..1800, giving width 900; y
    // 500..700 gives 800 - 700 = 100.
    const std::vector<Case> cases = {
        {{100, 100}, {300, 300}, ScreenArea::Rect{100, 500, 200, 200}},
        {{300, 300}, {100, 100}, ScreenArea::Rect{100, 500, 200, 200}},
        {{100, 100}, {102, 300}, std::nullopt},
        {{100, 100}, {100, 100}, std::nullopt},
        // across both screens and beyond the lower right one: clipped to what the screens cover
        {{900, 500}, {1900, 700}, ScreenArea::Rect{900, 100, 900, 200}},
    };
    for (const Case &c : cases) {
        // The outer optional tells "no answer yet" apart from an answer of nothing.
        std::optional<std::optional<ScreenArea::Rect>> answer;
        AreaSelector selector;
        selector.pick({QColor(Qt::red), "Drag over an area"}, [&answer](std::optional<ScreenArea::Rect> r) {
            answer = r;
        });
        // There is one view per screen, and only the first view shows the hint.
        ASSERT_EQ(selector.views().size(), 2U);
        EXPECT_TRUE(selector.views()[0]->showsHint);
        EXPECT_FALSE(selector.views()[1]->showsHint);
        // `second` is preset to a value. A pick made while one is already running is answered with
        // nullopt at once, before pick returns.
        std::optional<ScreenArea::Rect> second = ScreenArea::Rect{};
        selector.pick({}, [&second](std::optional<ScreenArea::Rect> r) {
            second = r;
        });
        EXPECT_FALSE(second.has_value());
        selector.dragStart(c.from);
        EXPECT_FALSE(selector.views()[0]->showsHint);
        selector.dragMove(c.to);
        // Each view keeps its selection in its own screen's coordinates. For the second view that
        // is the drag rectangle shifted left by its screen's x of 1000.
        EXPECT_EQ(*selector.views()[1]->selection, QRectF(c.from, c.to).normalized().translated(-1000, 0));
        selector.dragEnd(c.to);
        EXPECT_FALSE(selector.isPicking());
        // The answer arrives later, so the test waits for it.
        ASSERT_TRUE(SeamTestSupport::waitUntil([&answer] {
            return answer.has_value();
        }));
        EXPECT_EQ(*answer, c.expected);
        // the window that was active before gets the focus back, whatever the answer
        EXPECT_EQ(activated, std::vector<quint64>{42});
        activated.clear();
    }
    // this program's own window is not activated again
    QWidget own;
    own.show();
    const auto ownId = quint64(own.winId());
    // The active window is now this program's own shown widget. previousWindow still reports it,
    // but cancelling must not activate it, so `activated` stays empty.
    AreaSelector::desktop().activeWindow = [ownId] {
        return std::optional<quint64>(ownId);
    };
    bool answered = false;
    AreaSelector selector;
    selector.pick({}, [&answered](std::optional<ScreenArea::Rect>) {
        answered = true;
    });
    EXPECT_EQ(selector.previousWindow(), std::optional<quint64>(ownId));
    selector.cancel();
    ASSERT_TRUE(SeamTestSupport::waitUntil([&answered] {
        return answered;
    }));
    EXPECT_TRUE(activated.empty());
    // Restores the real desktop for later tests.
    AreaSelector::desktop() = saved;
}

TEST(AreaSelector, EscapeOrARightClickCancelsOnce)
{
    SeamTestSupport::ensureApplication();
    int answers = 0;
    AreaSelector selector;
    selector.pick({}, [&answers](std::optional<ScreenArea::Rect> r) {
        EXPECT_FALSE(r.has_value());
        ++answers;
    });
    ASSERT_FALSE(selector.views().empty());
    SelectionView *const view = selector.views().front();
    // Escape on a view followed by an explicit cancel must still produce only one answer, and it
    // must be nullopt. The views are gone afterwards.
    press(view, Qt::Key_Escape);
    selector.cancel();
    SeamTestSupport::waitUntil([&answers] {
        return answers > 0;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(selector.views().empty());
}

TEST(AreaSelector, OnlyThePrimaryButtonStartsASelection)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *name;
        Qt::MouseButton button;
        bool starts;
        bool cancels;
    };
    const Case cases[] = {
        {"left", Qt::LeftButton, true, false},
        {"middle", Qt::MiddleButton, false, false},
        {"back", Qt::BackButton, false, false},
        {"right cancels", Qt::RightButton, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool answered = false;
        AreaSelector selector;
        selector.pick({QColor(Qt::red), "Drag over an area"}, [&answered](std::optional<ScreenArea::Rect>) {
            answered = true;
        });
        ASSERT_FALSE(selector.views().empty());
        SelectionView *const view = selector.views().front();
        const QPointF at(40, 40);
        // The press carries the case's button, and the move reports that button as held. Only a
        // left press followed by a move starts a selection. Middle and back neither start nor
        // cancel, and a right press ends picking at once.
        QMouseEvent down(QEvent::MouseButtonPress, at, view->mapToGlobal(at), c.button, c.button, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &down);
        const QPointF to(140, 140);
        QMouseEvent drag(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, c.button, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &drag);
        if (c.cancels) {
            EXPECT_FALSE(selector.isPicking());
        } else {
            ASSERT_TRUE(selector.isPicking());
            EXPECT_EQ(selector.views().front()->selection.has_value(), c.starts);
            // the hint goes only once a drag begins
            EXPECT_EQ(selector.views().front()->showsHint, !c.starts);
            // Cases that do not cancel on their own are cancelled here, so every case ends with an
            // answer to wait for.
            selector.cancel();
        }
        ASSERT_TRUE(SeamTestSupport::waitUntil([&answered] {
            return answered;
        }));
    }
}

TEST(FileDropSurface, OnlyADragThatBringsFilesLightsItUp)
{
    SeamTestSupport::ensureApplication();
    FileDrop drop(
        [](const QUrl &) {
            return true;
        },
        [](const std::vector<QUrl> &) {});
    FileDropSurface surface(&drop, "folder", "Drop", "line", "refusal", {});
    surface.resize(300, 200);
    struct Case {
        const char *name;
        QList<QUrl> urls;
        QString text;
        bool lit;
    };
    const Case cases[] = {
        {"a file", {file("/tmp/a.json")}, {}, true},
        {"a file among web links", {QUrl(QStringLiteral("https://example.com/")), file("/tmp/a.json")}, {}, true},
        {"a web link", {QUrl(QStringLiteral("https://example.com/a.json"))}, {}, false},
        {"a mail link", {QUrl(QStringLiteral("mailto:someone@example.com"))}, {}, false},
        {"plain text", {}, QStringLiteral("/tmp/a.json"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // `data` carries urls, text or both, depending on the case. A single file url among web
        // links is enough to light the surface, while a web link, a mail link or a path given as
        // plain text are not.
        QMimeData data;
        if (!c.urls.isEmpty()) {
            data.setUrls(c.urls);
        }
        if (!c.text.isEmpty()) {
            data.setText(c.text);
        }
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event is ignored first, so isAccepted reflects only an accept made by the surface
        // itself.
        enter.ignore();
        QCoreApplication::sendEvent(&surface, &enter);
        EXPECT_EQ(enter.isAccepted(), c.lit);
        EXPECT_EQ(drop.targeted(), c.lit);
        // Leaving clears the targeted state in every case.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&surface, &leave);
        EXPECT_FALSE(drop.targeted());
    }
}

TEST(SelectionView, BadgeAndHintStayEightInsideTheScreen)
{
    // badgeFrame and hintFrame are static and need no application. A 60x16 text gives a 76x24
    // badge.
    const QRectF screen(0, 0, 1920, 1080);
    // a selection in the bottom-right corner: the badge cannot go below it
    const QRectF badge = SelectionView::badgeFrame(QRectF(1700, 900, 220, 180), {60, 16}, screen);
    EXPECT_EQ(badge, QRectF(1920 - 76 - 8, 1080 - 24 - 8, 76, 24));
    const QRectF normal = SelectionView::badgeFrame(QRectF(100, 100, 300, 200), {60, 16}, screen);
    // The normal badge is right-aligned to the selection's right edge at 400, and it sits 8 below
    // its bottom: 300 + 8 = 308.
    EXPECT_EQ(normal, QRectF(400 - 76, 308, 76, 24));
    const QRectF hint = SelectionView::hintFrame({200, 18}, screen);
    // The 200x18 hint grows to 232x36 and is centred on the screen: 960 - 116 by 540 - 18.
    EXPECT_EQ(hint, QRectF(960 - 116, 540 - 18, 232, 36));
    // too big: the right and top margins win
    EXPECT_EQ(SelectionView::hintFrame({3000, 2000}, screen).topLeft(), QPointF(1920 - 3032 - 8, 8));
}

// The first installed family whose 12-pixel digits differ in width is set application-wide. If no
// such family exists, the test runs with the default font.
TEST(SelectionView, BadgeKeepsItsWidthAsItsDigitsChange)
{
    SeamTestSupport::ensureApplication();
    const QFont saved = QApplication::font();
    // a UI font whose digits differ in width, where one is installed: the cells must even them out
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(12);
        if (!EvenDigits::even(font)) {
            QApplication::setFont(QFont(family));
            break;
        }
    }
    const double narrow = SelectionView::badgeText(QStringLiteral("111 × 111")).width();
    const double wide = SelectionView::badgeText(QStringLiteral("888 × 888")).width();
    // The font is restored before the comparison, so a failure does not leave it changed.
    QApplication::setFont(saved);
    EXPECT_DOUBLE_EQ(narrow, wide);
}

// The determinate bar is exposed as a progress bar named after its title, with value 0.25 of a
// maximum of 1. The indeterminate bar is marked invisible to assistive technology.
TEST(BusyBar, TellsAssistiveTechnologyTheProgressAndHidesTheDashes)
{
    SeamTestSupport::ensureApplication();
    BusyBar determinate("Copying", 0.25, {});
    QAccessibleInterface *const bar = QAccessible::queryAccessibleInterface(determinate.bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Copying"));
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(bar->valueInterface()->currentValue().toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(bar->valueInterface()->maximumValue().toDouble(), 1);
    BusyBar moving("Looking", std::nullopt, {});
    QAccessibleInterface *const dashes = QAccessible::queryAccessibleInterface(moving.bar());
    ASSERT_NE(dashes, nullptr);
    EXPECT_TRUE(dashes->state().invisible);
}

// With an active window, Announce::element is that window.
TEST(Announce, TheBridgeSpeaksThroughANotificationOfTheActiveWindow)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(Announce::element(), &window);
    Announce::post("Rule removed");
    Announce::post("Rule restored");
    // Two posts leave exactly one direct child. The same notification label is reused, and it
    // shows the latest text.
    const QList<QWidget *> labels = window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 1);
    QAccessibleInterface *const label = QAccessible::queryAccessibleInterface(labels.front());
    ASSERT_NE(label, nullptr);
    // a screen reader speaks a notification as it starts showing
    EXPECT_EQ(label->role(), QAccessible::Notification);
    EXPECT_TRUE(labels.front()->isVisible());
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("Rule restored"));
}

TEST(FindField, CtrlFFocusesTheFieldOfTheActiveWindow)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    auto *const other = new QLineEdit(&window);
    auto *const field = new FindField("Search", std::nullopt, std::nullopt, &window);
    other->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    // Ctrl+F typed into another line edit moves focus into the find field of the active window.
    QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->edit()->hasFocus());
    // Escape is the field's own: taken before any window shortcut sees it
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field->edit(), &override);
    EXPECT_TRUE(override.isAccepted());
}

// The drag enter is accepted and lights the surface. The drop is accepted, clears the targeted
// state, and hands the url to the take callback before sendEvent returns.
TEST(FileDropSurface, HoverLightsUpAndADropIsTakenAtOnce)
{
    SeamTestSupport::ensureApplication();
    std::vector<QUrl> taken;
    FileDrop drop(
        [](const QUrl &) {
            return true;
        },
        [&taken](const std::vector<QUrl> &urls) {
            taken = urls;
        });
    FileDropSurface surface(&drop, "folder", "Drop", "line", "refusal", {});
    surface.resize(300, 200);
    QMimeData data;
    data.setUrls({file("/tmp/a.json")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&surface, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(drop.targeted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&surface, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_FALSE(drop.targeted());
    EXPECT_EQ(taken, std::vector<QUrl>{file("/tmp/a.json")});
}
