/*
 * Puts questions, notices and file choices to the user through one replaceable object. Callers
 * fetch it with get(), which hands out the built-in boxes until install() sets another. yesNo()
 * and warning() go through the virtual ask() and tell(), so a replacement answers them too.
 */
#include "widgets/Prompter.h"
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {
Prompter realPrompter;
// Borrowed: whoever installs an object must keep it alive until another one or nullptr is
// installed.
Prompter* current = nullptr;

QMessageBox::Icon boxIcon(Prompter::Icon i)
{
    switch (i) {
    case Prompter::Question: return QMessageBox::Question;
    case Prompter::Warning: return QMessageBox::Warning;
    case Prompter::Information: return QMessageBox::Information;
    case Prompter::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Prompter* Prompter::get() { return current ? current : &realPrompter; }
void Prompter::install(Prompter* p) { current = p; }

int Prompter::ask(QWidget* parent, Icon icon, const QString& title, const QString& text,
                  const QStringList& buttons, int escapeIndex)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> pushed;
    for (const QString& b : buttons)
        pushed.push_back(box.addButton(b, QMessageBox::ActionRole));
    if (!pushed.empty())
        box.setDefaultButton(pushed.front());
    // With several buttons and an index outside the list, the box has no escape button and Escape
    // does nothing.
    if (escapeIndex >= 0 && escapeIndex < int(pushed.size()))
        box.setEscapeButton(pushed[size_t(escapeIndex)]);
    box.exec();
    for (size_t i = 0; i < pushed.size(); ++i)
        if (box.clickedButton() == pushed[i])
            return int(i);
    // Reached with an empty list, for example: Qt then shows its own OK button, which is not in
    // `pushed`.
    return escapeIndex;
}

void Prompter::tell(QWidget* parent, Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString Prompter::openFile(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompter::saveFile(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

bool Prompter::yesNo(QWidget* parent, const QString& title, const QString& text)
{
    // Yes has index 0 and is the default; No, index 1, also stands for Escape.
    return ask(parent, Question, title, text, {QStringLiteral("&Да"), QStringLiteral("&Нет")}, 1) == 0;
}
