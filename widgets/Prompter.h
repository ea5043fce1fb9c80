#pragma once
// The one place where the program asks the user something in a modal box or a file dialog.
// The program calls Prompter::get(); tests install their own Prompter to answer scripted.
#include <QString>
#include <QStringList>

class QWidget;

class Prompter
{
public:
    enum Icon { Question, Warning, Information, Critical };

    virtual ~Prompter() = default;

    // A box with the given buttons in order; the first is the default, Escape or closing the
    // box answers `escapeIndex`. Returns the index of the button chosen.
    virtual int ask(QWidget* parent, Icon icon, const QString& title, const QString& text,
                    const QStringList& buttons, int escapeIndex);
    // A box with the standard OK button only.
    virtual void tell(QWidget* parent, Icon icon, const QString& title, const QString& text);
    // File dialogs; an empty result means the user cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter);
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter);

    // Convenience forms used throughout the program.
    bool yesNo(QWidget* parent, const QString& title, const QString& text); // "&Да" / "&Нет"
    void warning(QWidget* parent, const QString& title, const QString& text)
    {
        tell(parent, Warning, title, text);
    }

    static Prompter* get();
    // Installs `p` (not owned); nullptr restores the real boxes.
    static void install(Prompter* p);
};
