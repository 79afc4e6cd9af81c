// Gallery renders of the task-flow pieces: confirm sheets, undo line, busy bar, file drop, find field.
#include <cstdlib>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "GantrixUI/controls/AreaSelector.h"
#include "GantrixUI/controls/BusyBar.h"
#include "GantrixUI/controls/FileDrop.h"
#include "GantrixUI/controls/FindField.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/flow/ConfirmPieces.h"
#include "GantrixUI/gallery/Gallery.h"

namespace gallery
{

namespace
{

using namespace gantrix;

/// A stage of `size` holding `piece` with a margin; the stage is marked offscreen so that nothing is announced.
std::unique_ptr<Stage>
stageWith(QSize size, ColorScheme scheme, const std::function<QWidget *(QWidget *)> &make, int margin = 24)
{
    auto stage = std::make_unique<Stage>(size, scheme);
    // Set before `make` is called, so the piece is built on a stage already marked offscreen.
    ViewEnv::setOffscreen(stage.get(), true);
    auto *const layout = new QVBoxLayout(stage.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    // `make` gets the stage as its parent and returns the piece. The layout then keeps it `margin`
    // in from each edge: 24 points by default, or 0 for the area selector.
    layout->addWidget(make(stage.get()));
    return stage;
}

/// Shows the stage as the active window and focuses `widget`, so focus rings are drawn.
void focus(QWidget *stage, QWidget *widget)
{
    // Showing and activating come first, since Qt reports keyboard focus only for a widget in the
    // active window.
    stage->show();
    QApplication::setActiveWindow(stage);
    widget->setFocus(Qt::TabFocusReason);
    // Delivers the pending show, activation and focus events before returning, so the caller gets
    // a stage already in its focused state.
    QCoreApplication::processEvents();
}

// The count 3 matches the "3 rules" in the title. The confirm action is a no-op, so confirming in
// the gallery changes nothing.
CountedConfirm sampleConfirm(bool returnConfirms = true)
{
    return CountedConfirm(3,
        "Remove 3 rules?",
        "The links they sent to a browser will ask again. This cannot be taken back.",
        "Remove",
        returnConfirms,
        [] {});
}

// `state` is the index into the confirm-sheet state names in taskFlowRenders: 0 default, 1
// focused, 2 disabled, 3 pressed.
std::unique_ptr<QWidget> confirmSheet(ColorScheme scheme, int state)
{
    auto stage = stageWith({428, 220}, scheme, [state](QWidget *parent) {
        auto *const sheet = new ConfirmSheet(
            sampleConfirm(),
            [] {},
            parent);
        // Only state 2 turns the danger button off; the other states leave it enabled.
        sheet->dangerButton()->setEnabled(state != 2);
        if (state == 3) {
            // State 3 emits the button's pressed signal by hand, so whatever is connected to it
            // runs without any mouse input.
            Q_EMIT sheet->dangerButton()->pressed();
        }
        return sheet;
    });
    // Focus is given after stageWith has returned, because it needs the finished stage to be
    // shown. The button is looked up by type because the lambda's sheet pointer is not kept, and
    // findChild returns the first DangerButton it finds.
    if (state == 1) {
        focus(stage.get(), stage->findChild<DangerButton *>());
    }
    return stage;
}

std::unique_ptr<QWidget> confirmInPlace(ColorScheme scheme)
{
    // Unlike the other builders, this stage is not marked offscreen and has no margin, so the
    // ConfirmCount fills all of 560 × 360.
    auto stage = std::make_unique<Stage>(QSize(560, 360), scheme);
    auto *const layout = new QVBoxLayout(stage.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *const content = new QWidget;
    auto *const rows = new QVBoxLayout(content);
    for (int i = 0; i < 4; ++i) {
        // Four rows, i = 0..3, give "Rule 1" at 0.25 up to "Rule 4" at 1.0.
        rows->addWidget(new BusyBar("Rule " + std::to_string(i + 1), 0.25 * (i + 1), {}, content));
    }
    // The pending confirm is parented to the stage and handed to ConfirmCount together with the
    // page of rows it sits over.
    auto *const pending = new PendingConfirm(stage.get());
    layout->addWidget(new ConfirmCount(content, pending, true, stage.get()));
    // Size and layout are settled before `ask` at the end, so the question is raised over a page
    // that already has its final geometry.
    stage->resize(560, 360);
    layout->activate();
    sampleConfirm().ask(*pending);
    return stage;
}

std::unique_ptr<QWidget> undoLine(ColorScheme scheme, const std::string &text, bool focused)
{
    auto stage = std::make_unique<Stage>(QSize(520, 160), scheme);
    ViewEnv::setOffscreen(stage.get(), true);
    auto *const layout = new QVBoxLayout(stage.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The slot stays empty until the note is set at the end, after the layout is activated, in the
    // same order as confirmInPlace.
    auto *const slot = new UndoNoteSlot(stage.get());
    // a page under the line, which floats over its last rows
    auto *const content = new QWidget;
    auto *const rows = new QVBoxLayout(content);
    for (int i = 0; i < 4; ++i) {
        rows->addWidget(new BusyBar("Rule " + std::to_string(i + 1), 0.25 * (i + 1), {}, content));
    }
    auto *const line = new UndoLine(content, slot, true, false, stage.get());
    layout->addWidget(line);
    layout->activate();
    slot->set(UndoNote(text, [] {}));
    if (focused) {
        // `line()` reaches the inner view, whose Undo button takes the focus for the focused
        // state.
        focus(stage.get(), line->line()->undoButton());
    }
    return stage;
}

std::unique_ptr<QWidget>
busyBar(ColorScheme scheme, std::optional<double> value, bool stop, bool enabled, const std::string &sentence = {})
{
    // An explicit sentence wins. Otherwise a present value picks the copying sentence and an
    // absent one picks the searching sentence. The optional is tested for presence, so a value of
    // 0.0 still counts as determinate.
    const std::string said = !sentence.empty() ? sentence : value ? "Copying 12 of 40 files" : "Looking for browsers";
    // Capturing by reference is enough here: stageWith calls the lambda before it returns, while
    // `said` and the parameters are still alive.
    auto stage = stageWith({420, 84}, scheme, [&](QWidget *parent) {
        auto *const bar =
            new BusyBar(said, value, stop ? std::function<void()>([] {}) : std::function<void()>(), parent);
        bar->setEnabled(enabled);
        return bar;
    });
    return stage;
}

std::unique_ptr<QWidget> fileDrop(ColorScheme scheme, int state)
{
    auto stage = stageWith({420, 300}, scheme, [state](QWidget *parent) {
        // The first callback answers false for any URL it is given; the second ignores what it
        // receives.
        auto *const drop = new FileDrop(
            [](const QUrl &) {
                return false;
            },
            [](const std::vector<QUrl> &) {},
            parent);
        // The surface wraps `drop` and is what the stage lays out. The states below are set on
        // `drop` itself.
        auto *const surface = new FileDropSurface(drop,
            "folder",
            "Drop a settings file",
            "Drag a file from your file manager here.",
            "That is not a settings file. Try a .json file.",
            std::make_pair(std::string("Choose File…"), std::function<void()>([] {})),
            parent);
        // State 1 ("targeted") marks the drop as under a drag, state 2 ("refused") delivers one
        // local .txt file, and state 0 ("idle") does neither.
        if (state == 1) {
            drop->setTargeted(true);
        } else if (state == 2) {
            drop->deliver({QUrl::fromLocalFile(QStringLiteral("/home/user/notes.txt"))});
        }
        return surface;
    });
    return stage;
}

std::unique_ptr<QWidget> findField(ColorScheme scheme, int state)
{
    auto stage = stageWith({360, 80}, scheme, [state](QWidget *parent) {
        auto *const field = new FindField("Search rules", std::nullopt, std::nullopt, parent);
        // Every state from 1 on shows the query, so the focused and disabled fields carry text
        // too; only state 3 is disabled.
        if (state >= 1) {
            field->setText(QStringLiteral("github"));
        }
        field->setEnabled(state != 3);
        return field;
    });
    if (state == 2) {
        // The inner line edit receives the focus, not the FindField wrapper.
        focus(stage.get(), stage->findChild<FindField *>()->edit());
    }
    return stage;
}

std::unique_ptr<QWidget> nothingMatches(ColorScheme scheme)
{
    return stageWith({380, 260}, scheme, [](QWidget *parent) {
        return new NothingMatches([] {}, parent);
    });
}

std::unique_ptr<QWidget> areaSelector(ColorScheme scheme, int state)
{
    // A margin of 0 lets the selection view fill the whole 640 × 400 stage.
    return stageWith(
        {640, 400},
        scheme,
        [state](QWidget *parent) {
            auto *const view = new SelectionView(parent);
            view->look = {QColor(255, 45, 85), "Drag over the part of the screen to keep"};
            if (state == 0) {
                view->showsHint = true;
            } else if (state == 1) {
                // Lies wholly inside the stage: it ends at x 440 and y 270, within 640 × 400.
                view->selection = QRectF(140, 90, 300, 180);
            } else {
                // It reaches x 720 and y 460, past the stage's right edge by 80 and its bottom by
                // 60.
                view->selection = QRectF(420, 260, 300, 200); // beyond the corner: the badge stays inside
            }
            return view;
        },
        0);
}

/// Whether the picture's pixel at `x`, `y` of the stage stands out from `ground` (ink, not the surface under it).
bool inkAt(const QImage &image, int x, int y, const QColor &ground)
{
    // The logical point is scaled to device pixels, so at a ratio of 2, point (10, 5) reads pixel
    // (20, 10). A colour distance above 60 counts as ink.
    return colorDistance(image.pixelColor(QPoint(x, y) * image.devicePixelRatio()), ground) > 60;
}

/// The busy bar's sentence and bar read as one block 4 apart, centred in the bar's height however high it is.
std::string busyBlockCentred(QWidget &stage, const QImage &image, ColorScheme)
{
    // An empty string means the check passed; any other string describes the failure.
    const auto *busy = stage.findChild<BusyBar *>();
    if (busy == nullptr) {
        return "no busy bar";
    }
    // The box takes the bar's width and the whole BusyBar's height, so only ink above the bar and
    // within the bar's width is scanned.
    const QRect box(busy->mapTo(&stage, QPoint(0, 0)), QSize(busy->bar()->width(), busy->height()));
    const int barTop = busy->bar()->mapTo(&stage, QPoint(0, 0)).y();
    const int barBottom = barTop + busy->bar()->height() - 1;
    int first = -1;
    int lastText = -1;
    // Each row from the box top down to just above the bar is scanned. `first` keeps the first row
    // with ink and `lastText` the latest one.
    for (int y = box.top(); y < barTop; ++y) {
        // the stage's own colour at that height, left of the piece
        const QColor ground = image.pixelColor(QPoint(2, y) * image.devicePixelRatio());
        for (int x = box.left(); x <= box.right(); ++x) {
            if (inkAt(image, x, y, ground)) {
                first = first < 0 ? y : first;
                lastText = y;
                // One ink pixel is enough to mark the row, so the rest of the row is skipped.
                break;
            }
        }
    }
    if (first < 0) {
        return "no sentence drawn";
    }
    // Example: box top 10, text rows 22 to 35, bar rows 40 to 43 and box bottom 55 give between 4,
    // above 12 and below 12, so the check passes. It fails when more than 6 rows separate the text
    // from the bar, or when the top and bottom spaces differ by more than 4.
    const int between = barTop - lastText - 1;
    const int above = first - box.top();
    const int below = box.bottom() - barBottom;
    if (between > 6 || std::abs(above - below) > 4) {
        return "sentence " + std::to_string(between) + " above the bar; block " + std::to_string(above)
            + " from the top, " + std::to_string(below) + " from the bottom";
    }
    return {};
}

/// The undo line's smallest gap: the stack's 12, the gap's 8 and 12 again between the sentence and the Undo pill.
std::string undoGapKept(QWidget &stage, const QImage &image, ColorScheme)
{
    const auto *view = stage.findChild<UndoLineView *>();
    if (view == nullptr) {
        return "no undo line";
    }
    const QAbstractButton *undo = view->undoButton();
    const QRect pill(undo->mapTo(&stage, QPoint(0, 0)), undo->size());
    int lastInk = -1;
    // Columns are scanned leftwards from 7 left of the pill. The scan stops at the first column
    // with ink in the pill's rows, or before coming within 40 points of the view's left edge.
    for (int x = pill.left() - 7; x > view->mapTo(&stage, QPoint(0, 0)).x() + 40 && lastInk < 0; --x) {
        for (int y = pill.top(); y <= pill.bottom(); ++y) {
            // Each row's ground is read one column right of where the scan starts, which lies
            // inside the gap the check expects.
            if (inkAt(image, x, y, image.pixelColor(QPoint(pill.left() - 6, y) * image.devicePixelRatio()))) {
                lastInk = x;
                break;
            }
        }
    }
    // With the pill at x 400, ink at 365 gives a gap of 34 and passes, while ink at 380 gives 19
    // and fails. Finding no ink leaves lastInk at -1 and also fails.
    const int gap = pill.left() - lastInk - 1;
    // the sentence's last letter keeps a point or two of its own side bearing
    return lastInk >= 0 && gap >= 30 ? "" : "the sentence ends " + std::to_string(gap) + " before the Undo pill";
}
} // namespace

std::vector<Render> taskFlowRenders()
{
    std::vector<Render> list;
    // Each name's index is the state number confirmSheet receives, so this order must match its
    // branches.
    const std::vector<std::string> sheetStates = {"default", "focused", "disabled", "pressed"};
    for (std::size_t i = 0; i < sheetStates.size(); ++i) {
        // `i` is captured by value, so each render keeps its own state.
        list.push_back({"confirm-sheet", sheetStates[i], [i](ColorScheme s) {
                            return confirmSheet(s, int(i));
                        }});
    }
    list.push_back({"confirm-count", "in-place", [](ColorScheme s) {
                        return confirmInPlace(s);
                    }});
    list.push_back({"undo-line", "default", [](ColorScheme s) {
                        return undoLine(s, "Rule for github.com removed", false);
                    }});
    // A probe attaches only to the render just pushed, here the default undo line.
    list.back().probe = undoGapKept;
    list.push_back({"undo-line", "long", [](ColorScheme s) {
                        return undoLine(s,
                            "Removed 12 rules for sites you have not opened in a year, and the browser order that went "
                            "with them; everything else stays as it was before",
                            false);
                    }});
    list.push_back({"undo-line", "focused", [](ColorScheme s) {
                        return undoLine(s, "Rule removed", true);
                    }});
    list.push_back({"busy-bar", "determinate", [](ColorScheme s) {
                        return busyBar(s, 0.3, true, true);
                    }});
    list.back().probe = busyBlockCentred;
    list.push_back({"busy-bar", "indeterminate", [](ColorScheme s) {
                        return busyBar(s, std::nullopt, false, true);
                    }});
    list.push_back({"busy-bar", "disabled", [](ColorScheme s) {
                        return busyBar(s, 0.6, true, false);
                    }});
    list.push_back({"busy-bar", "long", [](ColorScheme s) {
                        return busyBar(s,
                            0.45,
                            true,
                            true,
                            "Copying 12 of 40 files from the old folder to the new one, keeping their dates");
                    }});
    // Looks for a QLabel that is a direct child of the bar; the empty name matches any object
    // name. A missing bar or label reports "no sentence".
    list.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        const auto *busy = stage.findChild<BusyBar *>();
        const auto *sentence =
            busy != nullptr ? busy->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return sentence != nullptr ? cutInsideItsRoom(stage, image, *sentence) : "no sentence";
    };
    // As with the sheets, these indices feed fileDrop's state numbers: 0 idle, 1 targeted, 2
    // refused.
    const std::vector<std::string> dropStates = {"idle", "targeted", "refused"};
    for (std::size_t i = 0; i < dropStates.size(); ++i) {
        list.push_back({"file-drop", dropStates[i], [i](ColorScheme s) {
                            return fileDrop(s, int(i));
                        }});
    }
    // The order gives 0 empty, 1 text, 2 focused and 3 disabled, matching findField's branches.
    const std::vector<std::string> findStates = {"empty", "text", "focused", "disabled"};
    for (std::size_t i = 0; i < findStates.size(); ++i) {
        list.push_back({"find-field", findStates[i], [i](ColorScheme s) {
                            return findField(s, int(i));
                        }});
    }
    list.push_back({"nothing-matches", "default", [](ColorScheme s) {
                        return nothingMatches(s);
                    }});
    // State 0 shows the hint, 1 a selection inside the stage, and 2 one past the corner.
    const std::vector<std::string> areaStates = {"hint", "selection", "corner"};
    for (std::size_t i = 0; i < areaStates.size(); ++i) {
        list.push_back({"area-selector", areaStates[i], [i](ColorScheme s) {
                            return areaSelector(s, int(i));
                        }});
    }
    return list;
}

} // namespace gallery
