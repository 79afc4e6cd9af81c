// The list, tick-table, flow, suggestion and field pieces in their named states.
#include <string>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "GantrixUI/controls/DateColorFields.h"
#include "GantrixUI/controls/ListPieces.h"
#include "GantrixUI/controls/SuggestionCard.h"
#include "GantrixUI/controls/TickTable.h"
#include "GantrixUI/controls/TickTableView.h"
#include "GantrixUI/flow/AreaSidebar.h"
#include "GantrixUI/flow/FlowShell.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/gallery/Gallery.h"

using namespace gantrix;

namespace gallery
{

namespace
{

/// A stage of `size` holding `piece` with 16 of margin; `focus` shows it active with the piece focused.
std::unique_ptr<QWidget> onStage(QSize size, ColorScheme scheme, QWidget *piece, QWidget *focus = nullptr)
{
    // The stage is returned unshown unless a focus widget is given; activate() lays the piece out
    // now either way, so its geometry is set before anything is drawn.
    auto stage = std::make_unique<Stage>(size, scheme);
    auto *layout = new QVBoxLayout(stage.get());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(piece);
    layout->activate();
    if (focus) {
        stage->show();
        // Focus and the active-window look need a shown, active window, so the stage is shown and
        // made active before focus is set.
        QApplication::setActiveWindow(stage.get());
        focus->setFocus(Qt::TabFocusReason);
    }
    return stage;
}

/// A row of a demo list: a tick mark when ticked, a title, and a tinted band when highlighted.
class DemoRow final : public QWidget
{
public:
    DemoRow(QString title, bool ticked, bool highlighted, bool current)
        : m_title(std::move(title))
        , m_ticked(ticked)
        , m_highlighted(highlighted)
        , m_current(current)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The scheme and accent are read from the view environment on every paint, so a row draws
        // in whatever its stage sets.
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Disabled rows, such as those of the disabled tick table, draw everything at 45% opacity.
        painter.setOpacity(isEnabled() ? 1 : 0.45);
        // The band is inset 2 points at the sides and 1 at top and bottom, and is shared by the
        // highlight fill and the current-row outline.
        const QRectF band = QRectF(rect()).adjusted(2, 1, -2, -1);
        if (m_highlighted) {
            painter.fillPath(Look::continuousRoundedRect(band, 8), Surface::raised().resolve(env.colorScheme));
        }
        // The accent outline for the current row shows only while its window is active, which
        // onStage arranges only when it is given a focus widget.
        if (m_current && window()->isActiveWindow()) {
            Look::strokeInside(painter, band, 8, 1.5, env.accent.top.resolve(env.colorScheme));
        }
        // A 17-point box 12 in from the left, centred vertically: on a 30-point row its top is at
        // (30 - 17) / 2 = 6.5.
        const QRectF mark(12, (height() - 17) / 2.0, 17, 17);
        if (m_ticked) {
            Look::fillAccent(painter, Look::continuousRoundedRect(mark, 5), env.accent, env.colorScheme);
            Symbol::paint(painter,
                mark.adjusted(3.5, 3.5, -3.5, -3.5),
                "checkmark",
                Ink::onAccent().resolve(env.colorScheme));
        } else {
            Look::strokeInside(painter, mark, 5, 1.25, Ink::tertiary().resolve(env.colorScheme));
        }
        painter.setPen(Ink::primary().resolve(env.colorScheme));
        painter.setFont(Font::plain13());
        // The title starts at x = 40, past the 12 + 17 of the mark, and leaves 8 points on the
        // right.
        painter.drawText(QRectF(40, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }

private:
    QString m_title;
    bool m_ticked;
    bool m_highlighted;
    bool m_current;
};

// A function-local static, so every demo list and table row indexes one shared list of eight
// names.
const QStringList &names()
{
    static const QStringList list{QStringLiteral("Invoices 2023.pdf"),
        QStringLiteral("Holiday photos"),
        QStringLiteral("Old installer.iso"),
        QStringLiteral("Screenshots"),
        QStringLiteral("Podcast episodes"),
        QStringLiteral("Build cache"),
        QStringLiteral("Thesis draft.odt"),
        QStringLiteral("Music library")};
    return list;
}

/// A list of the names whose rows follow a selection it owns, with keyboard selection attached.
class DemoList final : public QWidget
{
public:
    // The layout is made and selectableList attached before rebuild() runs, since rebuild() adds
    // its rows to this widget's layout.
    DemoList(ListSelectionKind kind, std::vector<int> picked)
        : m_selection(kind)
    {
        std::vector<int> rows;
        // Only rows 0 to 5 are listed, so six of the eight names appear.
        for (int i = 0; i < 6; ++i) {
            rows.push_back(i);
        }
        m_selection.update(rows);
        // The first picked row becomes the current one, so picked must not be empty; every picked
        // row is then added to the selection.
        m_selection.set(picked.front());
        for (int row : picked) {
            m_selection.selected.insert(row);
        }
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        selectableList<int>(
            this,
            {[this] {
                 // The getter returns a copy of the selection and the setter replaces it whole and
                 // redraws, so every change from the keyboard comes back through rebuild().
                 return m_selection;
             },
                [this](ListSelection<int> next) {
                    m_selection = std::move(next);
                    rebuild();
                }},
            {[] {
                 return false;
             },
                [](bool) {}},
            [](const int &) {
                return true;
            },
            {},
            {},
            {},
            ListLayout::column());
        rebuild();
    }

private:
    void rebuild()
    {
        // Removes and deletes every row widget and layout item first, so each change redraws all
        // rows from the selection and none is left behind.
        while (QLayoutItem *item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const int row : m_selection.rows) {
            // One selected set drives both kinds: ticks gives a tick mark, highlight gives the
            // tinted band, and current adds the outline.
            const bool selected = m_selection.selected.contains(row);
            auto *view = new DemoRow(names()[row],
                m_selection.kind == ListSelectionKind::ticks && selected,
                m_selection.kind == ListSelectionKind::highlight && selected,
                m_selection.current == row);
            view->setFixedHeight(30);
            layout()->addWidget(view);
        }
    }

    ListSelection<int> m_selection;
};

/// A tick table of many rows whose content shows the chosen row.
QWidget *demoTable(std::optional<int> *chosen, bool selects)
{
    // 500 rows of height 30 give a table taller than any stage used here, so it has something to
    // scroll.
    std::vector<TickTable<int>::Row> rows;
    for (int i = 0; i < 500; ++i) {
        rows.push_back({i, QStringLiteral("row"), 30});
    }
    // The binding is made to *chosen, so the pointer must outlive the table; listRenders passes
    // pointers to its own static optionals.
    TickTable<int> spec(
        std::move(rows),
        30,
        {},
        0,
        Binding<std::optional<int>>::to(*chosen),
        selects,
        std::nullopt,
        [](int) {},
        [](int) {},
        [chosen](int id, QWidget *) -> QWidget * {
            // Names repeat every eight ids with the id added, so id 9 shows "Holiday photos 9";
            // rows whose id divides by 3 are ticked, and the chosen id is both highlighted and
            // current.
            return new DemoRow(names()[id % names().size()] + QStringLiteral(" %1").arg(id),
                id % 3 == 0,
                *chosen == id,
                *chosen == id);
        });
    return new TickTableHost<int>(spec);
}

// A new vector on every call, so the busy marks set on it never reach a sidebar built from the
// quiet list.
std::vector<FlowArea<int>> demoAreas(bool busy)
{
    std::vector<FlowArea<int>> areas{{0, "Scan", "magnifyingglass", std::nullopt, std::nullopt, "", 0},
        {1, "Large files", "folder", std::nullopt, 12, "12 files", 0},
        {2, "Duplicates", "doc.on.doc", std::nullopt, 3, "3 files", 0},
        {3, "Trash", "trash", std::nullopt, std::nullopt, "", 0}};
    if (busy) {
        // The busy state marks the first area with a fraction of 0.42 and the third with an
        // unknown amount.
        areas[0].busy = AreaBusy::fraction(0.42);
        areas[2].busy = AreaBusy::unknown();
    }
    return areas;
}

SuggestionCard::Content demoSuggestion()
{
    SuggestionCard::Content content;
    content.title = "Old installer.iso";
    content.size = 4'300'000'000;
    content.reason = "Not opened for two years, and the same version is installed already.";
    content.detail = "In Downloads";
    content.symbol = "folder";
    content.openTitle = "Show";
    content.chevron = true;
    return content;
}

DoneCard::Content demoDone(bool skipped, bool putBack)
{
    DoneCard::Content content;
    // text turns the value into what is shown with one decimal, so 4.3 becomes "4.3 GB".
    content.value = 4.3;
    content.text = [](double value) {
        return QString::number(value, 'f', 1).toStdString() + " GB";
    };
    content.line = "Moved 18 items to the bin. They stay there until you empty it.";
    // Two items are listed as skipped, and skippedAll gives a count of 5 with a function returning
    // an empty string.
    if (skipped) {
        content.skipped = {{"Thesis draft.odt", "open in another program"}, {"Build cache", "no permission"}};
        content.skippedAll = DoneCard::SkippedAll{5, [] {
                                                      return std::string();
                                                  }};
    }
    if (putBack) {
        // Only the "skipped" state gets a put-back action; "nothing-to-put-back" leaves it unset.
        content.putBack = [] {};
    }
    content.next = {"Done", [] {}};
    return content;
}

Date demoDate()
{
    using namespace std::chrono;
    // A fixed time of 9:30, so each render of the date picker shows the same value.
    return sys_days(year_month_day(year(2025), month(3), day(14))) + hours(9) + minutes(30);
}

QColor &demoColor()
{
    // A function-local static, so both colour wells bind to the same colour and any change one
    // makes is seen by the other.
    static QColor color(0x4A, 0x7B, 0xE8);
    return color;
}

} // namespace

std::vector<Render> listRenders()
{
    // These are function-local statics because the bindings and tables hold references and
    // pointers to them, which stay valid after this function returns.
    static std::optional<int> none;
    static std::optional<int> chosen = 2;
    static int sidebarSelection = 1;
    static Date date = demoDate();
    std::vector<Render> renders;
    auto add =
        [&renders](std::string piece, std::string state, std::function<std::unique_ptr<QWidget>(ColorScheme)> make) {
            renders.push_back({std::move(piece), std::move(state), std::move(make)});
        };

    add("tick-table", "rows", [](ColorScheme scheme) {
        // none starts empty, so the "rows" table opens with no row chosen.
        return onStage({360, 240}, scheme, demoTable(&none, true));
    });
    // at rest the scroller is hidden: the rows' right edge shows only the ground beside it
    renders.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        // The probe takes the first TickTableView under the stage, which holds one table.
        const auto *table = stage.findChild<TickTableView *>();
        if (table == nullptr) {
            return "no table";
        }
        // On every row the ground is read 12 points in from the right edge, and the last 8 columns
        // are compared with it; a distance over 30 is a drawn scroller.
        for (int y = 0; y < table->height(); ++y) {
            const QColor ground = pixelAt(stage, image, *table, QPointF(table->width() - 12, y));
            for (int x = table->width() - 8; x < table->width(); ++x) {
                if (colorDistance(pixelAt(stage, image, *table, QPointF(x, y)), ground) > 30) {
                    return "a scroller is drawn at the rows' edge while they rest (" + std::to_string(x) + ", "
                        + std::to_string(y) + ")";
                }
            }
        }
        return "";
    };
    add("tick-table", "chosen-focused", [](ColorScheme scheme) {
        QWidget *table = demoTable(&chosen, true);
        // The table is both the piece and the focus widget, so the stage is shown and active and
        // chosen row 2 gets its outline.
        return onStage({360, 240}, scheme, table, table);
    });
    add("tick-table", "disabled", [](ColorScheme scheme) {
        // selects is false and the table is disabled after it is built.
        QWidget *table = demoTable(&chosen, false);
        table->setEnabled(false);
        return onStage({360, 240}, scheme, table);
    });

    add("selectable-list", "highlight", [](ColorScheme scheme) {
        return onStage({320, 220}, scheme, new DemoList(ListSelectionKind::highlight, {1, 2, 3}));
    });
    add("selectable-list", "ticks-focused", [](ColorScheme scheme) {
        // Row 2 comes first and so becomes the current row, while rows 0, 2 and 4 are ticked.
        auto *list = new DemoList(ListSelectionKind::ticks, {2, 0, 4});
        return onStage({320, 220}, scheme, list, list);
    });

    add("bulk-bar", "counting-none", [](ColorScheme scheme) {
        return onStage({460, 60},
            scheme,
            BulkBar::counting(
                0,
                24,
                std::nullopt,
                BulkBar::Untick::shown,
                [] {},
                [] {}));
    });
    add("bulk-bar", "counting-size", [](ColorScheme scheme) {
        return onStage({460, 60},
            scheme,
            BulkBar::counting(
                3,
                24,
                std::string("1.2 GB"),
                BulkBar::Untick::all,
                [] {},
                [] {}));
    });
    add("bulk-bar", "selecting", [](ColorScheme scheme) {
        std::vector<BulkBar::Action> actions{{"Open", [] {}}, {"Move to Bin", [] {}}, {"Rename", [] {}}, {"Share", [] {
                                                                                                          }}};
        return onStage({460, 60}, scheme, BulkBar::selecting(2, actions));
    });

    add("area-sidebar", "selected", [](ColorScheme scheme) {
        return onStage({104, 400}, scheme, new AreaSidebar<int>(demoAreas(false), Binding<int>::to(sidebarSelection)));
    });
    add("area-sidebar", "busy-focused", [](ColorScheme scheme) {
        auto *sidebar = new AreaSidebar<int>(demoAreas(true), Binding<int>::to(sidebarSelection));
        // Focus goes to the third tile, the one marked busy with an unknown amount.
        return onStage({104, 400}, scheme, sidebar, sidebar->tiles()[2]);
    });

    // the title and the size stand on one baseline
    const auto titleOnTheSizesBaseline = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        // The title and the size are found by object name, so this probe depends on the names the
        // card gives its children.
        const auto *title = stage.findChild<QWidget *>(QStringLiteral("title"));
        const auto *size = stage.findChild<QWidget *>(QStringLiteral("size"));
        if (title == nullptr || size == nullptr) {
            return "no title or no size";
        }
        return sameBaseline("title and size", inkBox(stage, image, *title), inkBox(stage, image, *size));
    };
    add("suggestion-card", "symbol", [](ColorScheme scheme) {
        return onStage({460, 140}, scheme, new SuggestionCard(demoSuggestion()));
    });
    // The same baseline probe is set on both suggestion cards that show a size; "disabled-tick"
    // clears its size and gets no probe.
    renders.back().probe = titleOnTheSizesBaseline;
    add("suggestion-card", "tick-busy", [](ColorScheme scheme) {
        SuggestionCard::Content content = demoSuggestion();
        content.tick = SuggestionCard::Tick{TickState::on, true, std::nullopt, [] {}};
        content.busy = "Measuring the folder…";
        // Clearing the detail while busy is set shows the busy line in place of the detail line.
        content.detail.reset();
        return onStage({460, 140}, scheme, new SuggestionCard(content));
    });
    renders.back().probe = titleOnTheSizesBaseline;
    add("suggestion-card", "disabled-tick", [](ColorScheme scheme) {
        SuggestionCard::Content content = demoSuggestion();
        content.tick = SuggestionCard::Tick{TickState::off, false, std::nullopt, [] {}};
        content.size.reset();
        content.openTitle.reset();
        return onStage({460, 120}, scheme, new SuggestionCard(content));
    });

    add("action-bar", "ready", [](ColorScheme scheme) {
        return onStage({560, 104},
            scheme,
            new ActionBar({"18 items, 4.3 GB", "Move to Bin", true, true, std::nullopt, std::nullopt, [] {}}));
    });
    add("action-bar", "note-focused", [](ColorScheme scheme) {
        auto *bar = new ActionBar({"18 items, 4.3 GB",
            "Move to Bin",
            true,
            false,
            std::nullopt,
            ActionBar::Note{"3 skipped", "Shows the skipped items", [] {}},
            [] {}});
        // Focus is put on the bar's main button, so the shown state is the button focused in an
        // active window.
        return onStage({560, 110}, scheme, bar, bar->mainButton());
    });
    add("action-bar", "disabled", [](ColorScheme scheme) {
        return onStage({560, 110},
            scheme,
            new ActionBar({"Nothing ticked",
                "Move to Bin",
                false,
                true,
                std::nullopt,
                ActionBar::Note{"Tick the items to move", "", {}},
                [] {}}));
    });
    add("action-bar", "long-line", [](ColorScheme scheme) {
        return onStage({560, 104},
            scheme,
            new ActionBar({"18 items in 4 folders, 4.3 GB, of which 12 were opened this year and 6 not since they "
                           "were made",
                "Move to Bin",
                true,
                true,
                std::nullopt,
                std::nullopt,
                [] {}}));
    });
    renders.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        // The summary label is found by the object name "line", and cutInsideItsRoom then checks
        // how it is cut within its room.
        const auto *line = stage.findChild<QLabel *>(QStringLiteral("line"));
        return line != nullptr ? cutInsideItsRoom(stage, image, *line) : "no summary line";
    };
    add("action-bar", "long-note", [](ColorScheme scheme) {
        return onStage({560, 110},
            scheme,
            new ActionBar({"18 items, 4.3 GB",
                "Move to Bin",
                true,
                true,
                std::nullopt,
                ActionBar::Note{
                    "3 skipped: Thesis draft.odt is open in another program, Build cache has no permission, "
                    "and Photos 2019 was moved while it was counted",
                    "Shows the skipped items",
                    [] {}},
                [] {}}));
    });
    // the note is cut at its end as the summary is
    renders.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        const auto *note = stage.findChild<QWidget *>(QStringLiteral("note"));
        return note != nullptr ? cutInsideItsRoom(stage, image, *note) : "no note";
    };
    add("action-bar", "busy", [](ColorScheme scheme) {
        return onStage({560, 104},
            scheme,
            new ActionBar({"", "", true, true, ActionBar::Busy{"Moving 18 items…", 0.4, [] {}}, std::nullopt, [] {}}));
    });

    add("done-card", "skipped", [](ColorScheme scheme) {
        auto *card = new DoneCard(demoDone(true, true));
        // Reduced motion is set on the card before it is shown, so the value the frame captures
        // does not depend on where the count is at that moment.
        ViewEnv::setReduceMotionOverride(card, true);
        auto stage = onStage({480, 640}, scheme, card);
        stage->show(); // the number counts up when the card first shows
        return stage;
    });
    // on a stage taller than it needs the line keeps its height: the skipped list stays 8 + 8 below its text
    renders.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        const auto *list = stage.findChild<QWidget *>(QStringLiteral("skipped"));
        if (list == nullptr) {
            return "no skipped list";
        }
        // The list's top-left in stage coordinates, which is where the upward scan for the line's
        // text starts.
        const QPoint top = list->mapTo(&stage, QPoint(0, 0));
        // the last row of the line's letters above the list (past the list's own shadow)
        int lastInk = -1;
        // Scans upward from 4 points above the list, to pass its shadow, and stops at the first
        // row with ink or at the top of the image.
        for (int y = top.y() - 4; y > 0 && lastInk < 0; --y) {
            // The image is read in device pixels, so each point is scaled by the image's device
            // pixel ratio; the ground is taken at x = 2 on the same row.
            const QColor ground = image.pixelColor(QPoint(2, y) * image.devicePixelRatio());
            for (int x = top.x(); x < top.x() + list->width() && lastInk < 0; ++x) {
                // A distance over 60 counts as letter ink, across the list's own width.
                if (colorDistance(image.pixelColor(QPoint(x, y) * image.devicePixelRatio()), ground) > 60) {
                    lastInk = y;
                }
            }
        }
        // 16, and the few points under the letters' baseline that their line keeps
        const int gap = top.y() - lastInk - 1;
        return gap >= 16 && gap <= 21 ? "" : "the skipped list is " + std::to_string(gap) + " below the line's text";
    };
    add("done-card", "nothing-to-put-back", [](ColorScheme scheme) {
        auto *card = new DoneCard(demoDone(false, false));
        ViewEnv::setReduceMotionOverride(card, true);
        auto stage = onStage({480, 340}, scheme, card);
        stage->show();
        return stage;
    });

    add("date-picker", "date", [](ColorScheme scheme) {
        // All three picker states bind to the one static date, so each shows the same value.
        return onStage({240, 60}, scheme, new GlassDatePicker("Due", Binding<Date>::to(date), std::nullopt, false));
    });
    add("date-picker", "time-focused", [](ColorScheme scheme) {
        auto *picker = new GlassDatePicker("Due", Binding<Date>::to(date), std::nullopt, true);
        // Focus goes to the picker's inner field rather than the picker itself.
        return onStage({240, 60}, scheme, picker, picker->field());
    });
    add("date-picker", "disabled", [](ColorScheme scheme) {
        auto *picker = new GlassDatePicker("Due", Binding<Date>::to(date), std::nullopt, true);
        picker->setEnabled(false);
        return onStage({240, 60}, scheme, picker);
    });
    add("color-well", "default", [](ColorScheme scheme) {
        return onStage({120, 60}, scheme, new GlassColorWell("Colour", Binding<QColor>::to(demoColor()), true));
    });
    add("color-well", "focused", [](ColorScheme scheme) {
        auto *well = new GlassColorWell("Colour", Binding<QColor>::to(demoColor()), true);
        // The well itself takes focus, and shares demoColor() with the "default" well.
        return onStage({120, 60}, scheme, well, well);
    });
    return renders;
}

} // namespace gallery
