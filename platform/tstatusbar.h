#pragma once
// A status bar with one simple panel: a single permanent text that nothing else replaces.

#include <QStatusBar>

class QLabel;

class TStatusBar : public QStatusBar
{
    Q_OBJECT
    Q_PROPERTY(QString simpleText READ simpleText WRITE setSimpleText)
public:
    explicit TStatusBar(QWidget *parent = nullptr);

    QString simpleText() const;
    void setSimpleText(const QString &text);

private:
    QLabel *m_panel;
};
