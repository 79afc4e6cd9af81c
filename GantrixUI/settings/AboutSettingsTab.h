// AboutSettingsTab: the kit's About tab with version, links, support and the suite catalog.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "GantrixKit/QuibCatalog.h"
#include "GantrixKit/ReleaseDay.h"
#include "GantrixUI/settings/Diagnostics.h"
#include "GantrixUI/settings/DiagnosticsSheet.h"

namespace gantrix
{

class AppContext;

/// The kit's About tab: the application's icon, name, version, release day, a line about it and the privacy line;
/// the maker and the web page; the support address with "Send a report" (which shows the report sheet); and the
/// maker's other applications from the suite catalog, loaded each time the tab is shown. Glass cards inside a
/// settings shell (`ViewEnv::settingsGlass`), else a plain centred column. Links open through the environment's
/// system calls, and only web and mail addresses.
class AboutSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutSettingsTab)
public:
    /// The host's own report fields, asked for at the moment a report is made.
    using ReportFields = std::function<Diagnostics::Fields()>;
    /// Loads the catalog at an address (none: the built-in copy) without the application `excluding`, and hands
    /// the rows to `done` on the main thread.
    using CatalogLoader = std::function<
        void(std::optional<Url> from, std::string excluding, std::function<void(std::vector<QuibCatalog::App>)> done)>;

    /// `context` outlives the tab; no `privacyLine` means the kit's own privacy sentence.
    AboutSettingsTab(const AppContext &context,
        QString aboutLine,
        std::optional<QString> privacyLine,
        ReportFields reportFields,
        bool showsOtherApps,
        QWidget *parent = nullptr);
    ~AboutSettingsTab() override;

    /// "Version <version> (<build>)".
    static QString versionText(std::string_view version, std::string_view build);
    /// "Released <long date>" in the formatting locale; none without a day.
    static std::optional<QString> releaseText(const std::optional<ReleaseDay> &day);

    /// The privacy sentence shown: the host's, else the kit's.
    QString privacyText() const;
    /// The other applications shown now.
    const std::vector<QuibCatalog::App> &others() const { return m_others; }
    /// Whether the support block (and so "Send a report") shows.
    bool showsSupport() const;
    /// The report while its sheet is shown.
    std::optional<QString> report() const { return m_report; }
    /// The report sheet while it is shown.
    DiagnosticsSheet *sheet() const { return m_sheet; }
    /// Makes the report from the host's fields now and shows it in the sheet, as "Send a report" does.
    void sendReport();
    /// Replaces the catalog loader (tests, the gallery); the live one fetches over HTTPS.
    void setCatalogLoader(CatalogLoader loader) { m_loader = std::move(loader); }
    /// Whether the glass cards (else the plain column) are shown.
    bool glass() const { return m_glass; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void build();
    QWidget *buildGlass();
    QWidget *buildPlain();
    void open(const std::optional<Url> &url);
    void setOthers(std::vector<QuibCatalog::App> apps);

    const AppContext &m_context;
    QString m_aboutLine;
    std::optional<QString> m_privacyLine;
    ReportFields m_reportFields;
    bool m_showsOtherApps;
    CatalogLoader m_loader;
    std::vector<QuibCatalog::App> m_others;
    std::optional<QString> m_report;
    QPointer<DiagnosticsSheet> m_sheet;
    QPointer<QWidget> m_body;
    bool m_glass = false;
};

} // namespace gantrix
