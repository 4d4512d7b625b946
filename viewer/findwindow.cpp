#include "viewer/findwindow.h"

#include "platform/trichedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// A selection longer than this is not what the reader wants to find.
constexpr int kLongestPrefill = 100;
} // namespace

FindWindow::FindWindow(TRichEdit &pane, QWidget *parent)
    : QDialog(parent)
    , m_pane(pane)
{
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Найти"));
    setModal(false);
    setSizeGripEnabled(false);

    auto *label = new QLabel(QStringLiteral("&Что:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAccessibleName(QStringLiteral("Что искать"));
    label->setBuddy(m_text);

    m_wholeWords = new QCheckBox(QStringLiteral("Только &слово целиком"), this);
    m_wholeWords->setObjectName(QStringLiteral("wholeWords"));
    m_matchCase = new QCheckBox(QStringLiteral("Учитывать &регистр"), this);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));

    auto *direction = new QGroupBox(QStringLiteral("Направление"), this);
    m_up = new QRadioButton(QStringLiteral("&Вверх"), direction);
    m_up->setObjectName(QStringLiteral("up"));
    m_down = new QRadioButton(QStringLiteral("Вни&з"), direction);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_next = new QPushButton(QStringLiteral("&Найти далее"), this);
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAccessibleDescription(QStringLiteral("Итог поиска"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);

    auto *grid = new QGridLayout(this);
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(m_text, 1);
    grid->addLayout(textRow, 0, 0, 1, 2);
    grid->addWidget(m_next, 0, 2);
    auto *checks = new QVBoxLayout;
    checks->addWidget(m_wholeWords);
    checks->addWidget(m_matchCase);
    checks->addStretch();
    grid->addLayout(checks, 1, 0);
    grid->addWidget(direction, 1, 1);
    grid->addWidget(m_cancel, 1, 2, Qt::AlignTop);
    grid->addWidget(m_message, 2, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    setMinimumWidth(420);

    setTabOrder(m_text, m_next);
    setTabOrder(m_next, m_wholeWords);
    setTabOrder(m_wholeWords, m_matchCase);
    setTabOrder(m_matchCase, m_up);
    setTabOrder(m_up, m_down);
    setTabOrder(m_down, m_cancel);

    m_next->setEnabled(false);
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_next->setEnabled(!text.isEmpty());
        m_message->clear();
    });
    connect(m_next, &QPushButton::clicked, this, &FindWindow::findNext);
    for (QCheckBox *option : {m_wholeWords, m_matchCase})
        connect(option, &QCheckBox::clicked, this, [this] { Q_EMIT optionsChanged(options()); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The window's own keys for the next and the previous hit.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { findAgain(false); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { findAgain(true); });
}

void FindWindow::start()
{
    // As the pane gives it out: the join between two pieces of a paragraph is no line end.
    const QTextCursor selection = m_pane.textCursor();
    const QString selected =
        m_pane.paneText().textBetween(selection.selectionStart(), selection.selectionEnd());
    if (!selected.isEmpty() && selected.size() <= kLongestPrefill
        && !selected.contains(QLatin1Char('\n')))
        m_text->setText(selected);
    m_message->clear();
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindWindow::findAgain(bool backward)
{
    if (m_text->text().isEmpty()) {
        start();
        return;
    }
    find(backward);
}

bool FindWindow::findNext()
{
    return find(m_up->isChecked());
}

bool FindWindow::find(bool backward)
{
    const QString needle = m_text->text();
    if (needle.isEmpty())
        return false;
    // A long text is read in steps: find in all of it.
    m_pane.finishReading();
    const PaneText &text = m_pane.paneText();
    const QTextCursor current = m_pane.textCursor();
    const FindOptions how = options();
    QTextCursor hit = findInDocument(
        text, needle, backward ? current.selectionStart() : current.selectionEnd(), how, backward);
    QString message;
    if (hit.isNull()) {
        hit = findInDocument(text, needle, backward ? text.document()->characterCount() : 0, how,
                             backward);
        if (!hit.isNull())
            message = backward ? QStringLiteral("Поиск продолжен с конца текста.")
                               : QStringLiteral("Поиск продолжен с начала текста.");
    }
    if (hit.isNull()) {
        m_message->setText(QStringLiteral("Текст \"%1\" не найден.").arg(needle));
        return false;
    }
    m_message->setText(message);
    showFound(m_pane, hit);
    return true;
}

QString FindWindow::text() const
{
    return m_text->text();
}

void FindWindow::setText(const QString &text)
{
    m_text->setText(text);
}

FindOptions FindWindow::options() const
{
    return {m_matchCase->isChecked(), m_wholeWords->isChecked()};
}

void FindWindow::setOptions(const FindOptions &options)
{
    m_matchCase->setChecked(options.matchCase);
    m_wholeWords->setChecked(options.wholeWords);
}

QString FindWindow::message() const
{
    return m_message->text();
}
