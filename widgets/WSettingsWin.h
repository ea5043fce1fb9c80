#pragma once
// The frame of a settings window: the body (a tab area of pages, or the window's own
// widgets) above the button bar "Сброс", "Сохранить", "Закрыть", with "Контроль" in front
// where the window has it. The window edits a working copy of its block (or the block
// itself) and writes it back only on an accepted "Сохранить"; built with level 0 it
// stores its defaults into the block and closes unseen.
#include <QByteArray>
#include <QMdiSubWindow>

class QPushButton;
class QTabWidget;
class QVBoxLayout;
class WButtonBar;

class WSettingsWin : public QMdiSubWindow
{
    Q_OBJECT
public:
    int level() const { return lvl; }
    QTabWidget* tabs() const { return tabArea; }
    // "Контроль", checkable, built unchecked and disabled; null in a window without it.
    QPushButton* controlButton() const { return btnControl; }
    QPushButton* resetButton() const { return btnReset; }
    QPushButton* saveButton() const { return btnSave; }
    QPushButton* closeButton() const { return btnQuit; }

signals:
    void reqClose(QString, bool);

public slots:
    void Quit();
    void Save();
    void Default();

protected:
    struct Frame {
        const char* icon = nullptr; // resource path of the window icon
        bool tabs = true;           // a tab area of pages fills the body
        bool control = false;       // "Контроль" before "Сброс"
        bool copy = true;           // edit a working copy (false: the block itself)
        int side = -1;              // space before and after the buttons; -1: 72, or 37 with "Контроль"
        int gap = 2;                // between the bar's line and its buttons
    };

    WSettingsWin(QWidget* mainWindow, void* block, int blockSize, int level, const Frame& frame);

    // Fill the widgets from the working copy.
    virtual void loadAll(const void* work) = 0;
    // Write the widgets into the working copy; false when a value is not acceptable.
    virtual bool storeAll(void* work) = 0;
    // Put the defaults into the widgets; the block is not touched.
    virtual void defaultsAll() = 0;

    // The last step of the derived constructor, once the widgets or pages exist: loads
    // them, or at level 0 stores their defaults into the block and closes the window.
    void finish();

    void* work() { return copying ? static_cast<void*>(workCopy.data()) : block; }
    template <class T>
    T* workAs()
    {
        return static_cast<T*>(work());
    }
    // The column above the button bar; the tab area is its first item when there is one.
    QVBoxLayout* body() const { return column; }
    WButtonBar* buttonBar() const { return bar; }

private:
    void* block;
    int blockSize;
    int lvl;
    bool copying;
    QByteArray workCopy;
    QVBoxLayout* column = nullptr;
    QTabWidget* tabArea = nullptr;
    WButtonBar* bar = nullptr;
    QPushButton* btnControl = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnQuit = nullptr;
};
