#pragma once
// The application object: owns the program's windows, knows the application title, and is the one
// place where an error a command leaves is caught and shown in the error box.

#include <QApplication>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class Exception;
class QTranslator;

class TApplication : public QApplication
{
    Q_OBJECT
public:
    // Qt sees only the program name: the command line is not read.
    explicit TApplication(const char *programName);
    ~TApplication() override;

    // The executable's name without directory and extension, all but the first letter in lower
    // case; the error box's caption.
    const QString &title() const { return m_title; }
    static QString titleFromPath(const QString &executable);

    // Creates a window owned by the application, its icon text (a taskbar entry's) the title;
    // the first one created is the main window, and closing it ends the message loop.
    template <typename Form> Form *createForm()
    {
        auto *form = new Form;
        adopt(form);
        return form;
    }
    QWidget *mainForm() const { return m_mainForm; }

    // Start-up under one guard: creates the windows, shows the main one and runs the message
    // loop until it closes. Returns 0 after a normal run; an error during start-up is shown in
    // the error box (anything else as an empty box) and gives 1.
    int run(const std::function<void()> &createWindows);

    // The error box.
    void showException(const Exception &error);
    // The message as the error box shows it: a full stop appended where the text needs one.
    static QString errorBoxText(const QString &message);

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adopt(QWidget *form);

    QString m_title;
    QPointer<QWidget> m_mainForm;
    QList<QWidget *> m_forms; // deleted, last first, before the application goes
    std::unique_ptr<QTranslator> m_qtTranslator;
};

inline TApplication *Application()
{
    return static_cast<TApplication *>(QCoreApplication::instance());
}
