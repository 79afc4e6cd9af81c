// The browsers tab: the ordered list of browsers and profiles and the notes beside it.
#include "Brantle/settings/BrowsersTab.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/pieces/Banner.h"
#include "Brantle/pieces/RowParts.h"
#include "Brantle/settings/AddProfileSheet.h"
#include "Brantle/settings/BrowserEdits.h"
#include "Brantle/settings/BrowserRow.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/foundation/FocusReturn.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

/// The card's list: a hairline over every row, the first one parting it from the caption above.
class RowList final : public QWidget
{
public:
    // Filled by refresh in display order. The QPointer entries become null if a row is deleted,
    // and paintEvent skips null entries.
    std::vector<QPointer<QWidget>> rows;

protected:
    // Draws a one-pixel line across the full width at the top edge of each visible row. The rows
    // layout has zero spacing, so each line falls exactly on the border between rows, and a hidden
    // row gets no line.
    void paintEvent(QPaintEvent *) override
    {
        const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
        QPainter painter(this);
        for (const QPointer<QWidget> &row : rows) {
            if (row && row->isVisible()) {
                painter.fillRect(QRectF(0, row->y(), width(), 1),
                    gantrix::Surface::hairline().resolve(env.colorScheme));
            }
        }
    }
};

} // namespace

// The constructor creates no browser rows. They are made by refresh, which runs only from the
// three model subscriptions at the end.
BrowsersTab::BrowsersTab(BrantleModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *card = new gantrix::SettingsCard(qs(Words::browsersHeader()));
    m_list = new RowList;
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(0);
    auto *caption = new QHBoxLayout;
    caption->addStretch(1);
    caption->addWidget(
        new gantrix::InkLabel(qs(Words::inThePicker()), gantrix::Font::plain11_5(), gantrix::Ink::tertiary()));
    list->addLayout(caption);
    // The rows get a layout of their own, nested after the caption. Because the caption is not in
    // it, a row's index here equals its place in m_ordered, which is what refresh compares
    // against.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    list->addLayout(m_rowsLayout);
    card->addRow(m_list);
    column->addWidget(card);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    footer->setSpacing(12);
    auto *footerText =
        new gantrix::InkLabel(qs(Words::browsersFooter()), gantrix::Font::plain11_5(), gantrix::Ink::tertiary());
    footerText->setWordWrap(true);
    footer->addWidget(footerText, 1, Qt::AlignTop);
    m_count = new gantrix::InkLabel(QString(), gantrix::Font::plain11_5(), gantrix::Ink::secondary());
    m_count->setEvenDigits(true);
    footer->addWidget(m_count, 0, Qt::AlignTop);
    column->addLayout(footer);

    auto *note = new Banner("person.2.fill");
    note->setText(qs(Words::profilesNote(model.context().product().name)));
    column->addWidget(note);
    column->addStretch(1);

    // Each of the three model changes rebuilds the whole tab. The signal's argument is ignored
    // because refresh reads everything straight from the model.
    model.subscribe(&BrantleModel::appsChanged, this, [this](const std::vector<AppInfo> &) {
        refresh();
    });
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &) {
        refresh();
    });
    model.subscribe(&BrantleModel::profileProblemChanged, this, [this](const std::map<std::string, std::string> &) {
        refresh();
    });
    gantrix::onScreen(this, [this](bool shown) {
        // a render run draws what the model holds; profile lists are read when the user asks (Find Profiles)
        if (shown && !gantrix::ViewEnv::of(this).offscreen) {
            m_model.catalog().refreshApps();
        }
    });
}

BrowserRow *BrowsersTab::row(const std::string &id) const
{
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : found->second;
}

// Follows m_ordered. After any refresh, every ordered id has an entry in m_rows, so no element is
// null; before the first refresh, both are empty.
std::vector<BrowserRow *> BrowsersTab::rows() const
{
    std::vector<BrowserRow *> shown;
    for (const AppInfo &app : m_ordered) {
        shown.push_back(row(app.id));
    }
    return shown;
}

void BrowsersTab::refresh()
{
    const BrantleSettings &settings = m_model.settings();
    m_ordered = Browsers::ordered(m_model.apps(), settings.browsers);

    // rows live as long as their browser is listed, so focus and a press in progress survive a redraw
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const bool listed = std::any_of(m_ordered.begin(), m_ordered.end(), [&it](const AppInfo &app) {
            return app.id == it->first;
        });
        if (listed) {
            ++it;
            continue;
        }
        // Deleting the widget also takes it out of m_rowsLayout, so the later index checks see
        // only live rows.
        delete it->second;
        it = m_rows.erase(it);
    }
    // m_list is always the RowList made in the constructor.
    auto *list = static_cast<RowList *>(m_list);
    list->rows.clear();
    for (std::size_t i = 0; i < m_ordered.size(); ++i) {
        const AppInfo &app = m_ordered[i];
        BrowserRow *browser = row(app.id);
        if (browser == nullptr) {
            // The callback captures the id, not the row or its app. On each press it looks up the
            // row and passes that row's current app, which refresh keeps up to date.
            browser = new BrowserRow(m_model, app, [this, id = app.id] {
                if (BrowserRow *owner = row(id)) {
                    openAddProfile(owner->app());
                }
            });
            m_rows.emplace(app.id, browser);
        }
        // A row is moved only when it sits at the wrong index. Example: A,B,C reordered to B,A,C.
        // At i=0, B is found at 1, removed and inserted at 0. At i=1, A is already at 1, so it
        // stays where it is.
        if (m_rowsLayout->indexOf(browser) != static_cast<int>(i)) {
            m_rowsLayout->removeWidget(browser);
            m_rowsLayout->insertWidget(static_cast<int>(i), browser);
        }
        const auto &problems = m_model.profileProblem();
        const auto problem = problems.find(app.id);
        browser->refresh(app,
            i,
            m_ordered,
            settings,
            problem == problems.end() ? std::nullopt : std::optional<std::string>(problem->second));
        list->rows.emplace_back(browser);
    }
    // Repaints the hairlines, since rows may have moved, appeared or been hidden.
    list->update();
    chainFocus();

    const BrowserEdits::PickerCount count = BrowserEdits::pickerCount(m_ordered, settings.browsers);
    m_count->setText(qs(Words::inPickerCount(count.shown, count.total)));
}

void BrowsersTab::chainFocus()
{
    std::vector<QWidget *> order;
    for (BrowserRow *browser : rows()) {
        const std::vector<QWidget *> more = browser->focusOrder();
        order.insert(order.end(), more.begin(), more.end());
    }
    // Links each control to the next across all rows in display order. With fewer than two
    // controls, nothing is set.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

AddProfileSheet *BrowsersTab::sheet() const
{
    return m_sheet;
}

void BrowsersTab::openAddProfile(const AppInfo &app)
{
    // reject emits finished while m_sheet still names the old sheet, so its handler clears
    // m_adding. m_adding is therefore assigned only after this step.
    if (m_sheet) {
        m_sheet->reject();
    }
    m_adding = app;
    m_sheet = new AddProfileSheet(m_model, app, this);
    // The closed sheet deletes itself, and the QPointer m_sheet then reads null.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    gantrix::ViewEnv::setAccent(m_sheet, gantrix::Accent(m_model.context().accent()));
    AddProfileSheet *sheet = m_sheet;
    // back to the browser's row: its add button where it still shows, else the row's last control
    gantrix::FocusReturn::after(sheet, [this, id = app.id]() -> QWidget * {
        BrowserRow *owner = row(id);
        if (owner == nullptr) {
            return nullptr;
        }
        const std::vector<QWidget *> order = owner->focusOrder();
        if (owner->addButton().isVisible() || order.empty()) {
            return &owner->addButton();
        }
        return order.back();
    });
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet replaced by a newer one must not clear m_adding, which by then belongs to the
        // newer sheet.
        if (m_sheet == sheet) {
            m_adding.reset();
        }
    });
    sheet->open();
}

} // namespace brantle
