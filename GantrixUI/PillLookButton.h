#pragma once

#include <QAbstractButton>

namespace gantrix
{

/// A push button drawn as the kit's pill: a capsule, quiet (subtle fill) or prominent (accent gradient), with the
/// small size's font and padding. Used by the notice card and the empty state.
class PillLookButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillLookButton)

public:
    PillLookButton(const QString &title, bool prominent, QWidget *parent = nullptr);
    ~PillLookButton() override;

    bool prominent() const { return m_prominent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_prominent;
};

} // namespace gantrix
