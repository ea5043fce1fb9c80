#pragma once
#include "app/TAccessCodes.h"
#include <QDialog>

class QLineEdit;
class QPushButton;

// The service dialog: one access code opens one level. Modal, fixed size, deletes
// itself when closed; the chosen level is read after exec() returned accepted.
class WService : public QDialog
{
    Q_OBJECT
public:
    explicit WService(QWidget* parent);
    // Builds the dialog on a given table instead of the installation's.
    WService(QWidget* parent, const TAccessCodes& codes);

    int level() const { return chosen; }

public slots:
    void Set();
    void Quit();

private:
    void build();

    QLineEdit* codeEdit = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnQuit = nullptr;
    TAccessCodes access;
    int chosen = 0;
};
