// BrowsersTab: every browser and profile the picker offers, in order, to move, switch, find or hide.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/AppInfo.h"

class QVBoxLayout;

namespace gantrix
{
class InkLabel;
} // namespace gantrix

namespace brantle
{

class AddProfileSheet;
class BrantleModel;
class BrowserRow;

/// The browsers tab: every browser and profile the picker offers, in order. Each browser can be moved by its buttons,
/// switched into or out of the picker, and its profiles found, added, shown or hidden. Follows the model's
/// applications, settings and profile problems; writes through the settings setter. Each time it comes on screen (not
/// when drawn offscreen) it lists the applications again; profile lists are read when the user asks (Find Profiles).
class BrowsersTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowsersTab)

public:
    explicit BrowsersTab(BrantleModel &model, QWidget *parent = nullptr);

    /// The browsers in the picker's order, as shown now.
    const std::vector<AppInfo> &ordered() const { return m_ordered; }
    /// The row of a browser, none when it is not listed.
    BrowserRow *row(const std::string &id) const;
    /// The rows in the order shown.
    std::vector<BrowserRow *> rows() const;
    /// The footer's count line.
    gantrix::InkLabel &countLine() const { return *m_count; }

    /// Opens the add-profile sheet for `app`.
    void openAddProfile(const AppInfo &app);
    /// The browser whose add-profile sheet is open.
    const std::optional<AppInfo> &adding() const { return m_adding; }
    /// The open add-profile sheet, none while closed.
    AddProfileSheet *sheet() const;

private:
    void refresh();
    void chainFocus();

    BrantleModel &m_model;
    std::vector<AppInfo> m_ordered;
    QWidget *m_list;
    QVBoxLayout *m_rowsLayout;
    std::map<std::string, BrowserRow *> m_rows;
    gantrix::InkLabel *m_count;
    std::optional<AppInfo> m_adding;
    QPointer<AddProfileSheet> m_sheet;
};

} // namespace brantle
