// FileDrop, the model of a file drop zone, and FileDropSurface, the zone that shows it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QUrl>
#include <QWidget>

class QMimeData;

namespace gantrix
{

class EmptyState;

/// The model of a drop zone: the caller's filter and receiver, whether the last drop was refused and whether a
/// drag hovers now.
class FileDrop final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDrop)

public:
    using Accepts = std::function<bool(const QUrl &)>;
    using Take = std::function<void(const std::vector<QUrl> &)>;

    FileDrop(Accepts accepts, Take take, QObject *parent = nullptr);

    bool refused() const { return m_refused; }
    bool targeted() const { return m_targeted; }
    void setTargeted(bool targeted);

    /// The file URLs of dropped data, in drop order (a file manager's text/uri-list); other links are skipped.
    static std::vector<QUrl> fileUrls(const QMimeData &data);
    /// Reads the files of a drop and delivers them.
    void receive(const QMimeData &data);
    /// Keeps the accepted files in order; refused exactly when files came and none was kept; hands the kept ones
    /// over when there are any.
    void deliver(const std::vector<QUrl> &urls);

Q_SIGNALS:
    void refusedChanged(bool refused);
    void targetedChanged(bool targeted);

private:
    Accepts m_accepts;
    Take m_take;
    bool m_refused = false;
    bool m_targeted = false;
};

/// The drop zone: an empty-state illustration that says `refusal` instead of `line` after a refused drop, with a
/// dashed rounded border that lights up in the accent while a drag hovers.
class FileDropSurface final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDropSurface)

public:
    using Action = std::optional<std::pair<std::string, std::function<void()>>>;

    FileDropSurface(FileDrop *drop,
        std::string symbol,
        std::string title,
        std::string line,
        std::string refusal,
        Action action,
        QWidget *parent = nullptr);

    FileDrop *drop() const { return m_drop; }
    /// The sentence shown now.
    QString shownLine() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    FileDrop *m_drop;
    std::string m_line;
    std::string m_refusal;
    EmptyState *m_state = nullptr;
};

} // namespace gantrix
