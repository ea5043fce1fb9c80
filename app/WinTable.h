#pragma once
// The window factory's table: per window side and type, how the main window builds the
// window, wires it and applies its result when it closes. Each family of windows fills
// its entries in its own file; the main window's constructor calls every family.
#include <QVector>

class KV612;
class QWidget;

struct WinEntry {
    int side;              // WinId::Side
    int type;              // WinId::Dev, WinId::Term or WinId::Tsk
    const char* className; // the class of the window built (null with no open)
    // Builds the window for `index`, or returns nullptr when there is none to build.
    // An entry without it only applies the results of windows closing under its type.
    QWidget* (*open)(KV612& mw, int index);
    // Connects the new window to the link or the engines (may be null).
    void (*wire)(KV612& mw, QWidget* window, int index);
    // Applies the window's result when it asks to close (may be null).
    void (*close)(KV612& mw, QWidget* window, int index, bool saved);
};

class WinTable
{
public:
    // A second entry for the same side and type replaces the first.
    void add(const WinEntry& entry);
    const WinEntry* find(int side, int type) const;
    const QVector<WinEntry>& entries() const { return list; }

private:
    QVector<WinEntry> list;
};

// The families.
void winsTasks(WinTable& t);
void winsAudio(WinTable& t);
void winsTerm(WinTable& t);
void winsNetwork(WinTable& t);
void winsMonitor(WinTable& t);

// Close handlers shared by several entries.
// Cuts every connection between the window and the link, both ways.
void winCloseLink(KV612& mw, QWidget* window, int index, bool saved);
// A saved radio-port window: the port mode it stored becomes the kept one.
void winCloseRadio(KV612& mw, QWidget* window, int index, bool saved);
// A saved terminal channel window: the engine takes the channel's settings, the
// terminal dock its enabled bit.
void winCloseTermNet(KV612& mw, QWidget* window, int index, bool saved);
// A saved audio input or output window: the audio engine takes the block.
void winCloseAudInp(KV612& mw, QWidget* window, int index, bool saved);
void winCloseAudOut(KV612& mw, QWidget* window, int index, bool saved);
